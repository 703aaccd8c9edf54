#pragma once

#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavrix::app {

/// Lines its children up in rows that wrap at its width, each child at its implicit size: rows start at the
/// left edge (`leading`) or are centred. Its implicit height covers every row.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY layoutChanged)
    Q_PROPERTY(bool leading READ leading WRITE setLeading NOTIFY layoutChanged)

public:
    struct Row {
        std::vector<int> indices;
        double width = 0;
        double y = 0;
        double height = 0;
        bool operator==(const Row&) const = default;
    };

    /// The width laid out for when none is proposed.
    static constexpr double unspecifiedWidth = 520;

    /// The rows of items of the given sizes in `width`: an item wraps when it would pass the width and is
    /// not the first of its row. Always at least one row.
    static std::vector<Row> arrange(const std::vector<QSizeF>& sizes, double width, double spacing);
    /// The size claimed for a proposed width: the whole width (520 when none, or not a finite number) by the
    /// rows' height.
    static QSizeF sizeThatFits(std::optional<double> proposedWidth, const std::vector<QSizeF>& sizes, double spacing);
    /// The top-left corner of each item inside `bounds`.
    static std::vector<QPointF> place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing,
                                      bool leading);

    explicit FlowLayout(QQuickItem* parent = nullptr);

    double spacing() const { return spacing_; }
    void setSpacing(double spacing);
    bool leading() const { return leading_; }
    void setLeading(bool leading);

signals:
    void layoutChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

private:
    double spacing_ = 4;
    bool leading_ = true;
};

} // namespace tavrix::app
