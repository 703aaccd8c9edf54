#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

namespace tavrix::app {

/// One wrapping paragraph in two styles: the headline in semibold, one blank, the detail in the secondary
/// colour. Laid out from plain text with format ranges, so no text can turn into markup. Its implicit
/// height follows the width it is given.
class InsightText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString headline READ headline WRITE setHeadline NOTIFY textChanged)
    Q_PROPERTY(QString detail READ detail WRITE setDetail NOTIFY textChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY styleChanged)
    Q_PROPERTY(QColor detailColor READ detailColor WRITE setDetailColor NOTIFY styleChanged)
    Q_PROPERTY(int pixelSize READ pixelSize WRITE setPixelSize NOTIFY styleChanged)
    /// The distance from the top to the first line's baseline.
    Q_PROPERTY(qreal firstBaseline READ firstBaseline NOTIFY layoutChanged)
    /// The whole text, for assistive technologies.
    Q_PROPERTY(QString plainText READ plainText NOTIFY textChanged)

public:
    explicit InsightText(QQuickItem* parent = nullptr);

    QString headline() const { return headline_; }
    void setHeadline(const QString& text);
    QString detail() const { return detail_; }
    void setDetail(const QString& text);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    QColor detailColor() const { return detailColor_; }
    void setDetailColor(const QColor& color);
    int pixelSize() const { return pixelSize_; }
    void setPixelSize(int size);
    qreal firstBaseline() const { return firstBaseline_; }
    QString plainText() const { return headline_ + QLatin1Char(' ') + detail_; }
    /// The number of lines at the present width.
    int lineCount() const { return layout_.lineCount(); }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void styleChanged();
    void layoutChanged();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void relayout();

    QString headline_, detail_;
    QColor color_ = Qt::black;
    QColor detailColor_ = Qt::gray;
    int pixelSize_ = 13;
    QTextLayout layout_;
    qreal firstBaseline_ = 0;
};

} // namespace tavrix::app
