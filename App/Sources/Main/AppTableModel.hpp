#pragma once

#include "Controls/KeyedListModel.hpp"
#include "SnapshotHandle.hpp"
#include "Vocabulary/AppColumn.hpp"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace tavrix::app {

/// The per-app table's rows, keyed by app id so hover, opened rows and a pending quit question survive each
/// new snapshot. The apps and columns come from the snapshot and a column set ("overview", "network" over
/// the network apps, "page.<section>", "dropdown.<section>"), or from C++.
class AppTableModel : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString columnSet READ columnSet WRITE setColumnSet NOTIFY inputsChanged)
    Q_PROPERTY(tavrix::app::SnapshotHandle* snapshot READ snapshot WRITE setSnapshot NOTIFY inputsChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY inputsChanged)
    /// The title line carries the count line, from the snapshot's app count.
    Q_PROPERTY(bool showsAppCount READ showsAppCount WRITE setShowsAppCount NOTIFY inputsChanged)
    Q_PROPERTY(bool expandable READ expandable WRITE setExpandable NOTIFY inputsChanged)
    Q_PROPERTY(bool showsProcessCount READ showsProcessCount WRITE setShowsProcessCount NOTIFY inputsChanged)
    /// [{id, title, width, sorts}]
    Q_PROPERTY(QVariantList columns READ columns NOTIFY rowsChanged)
    /// Empty when the title line has no count line.
    Q_PROPERTY(QString countLine READ countLine NOTIFY rowsChanged)
    Q_PROPERTY(QString countInfo READ countInfo CONSTANT)
    Q_PROPERTY(QString hovered READ hovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool confirming READ confirming NOTIFY confirmingChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY confirmingChanged)

public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        NoteRole,
        FlagRole,
        AppRole,
        CellsRole,
        ProcessLineRole,
        CanOpenRole,
        OpenRole,
        OffersQuitRole,
        HintRole,
        ProcessRowsRole,
    };

    explicit AppTableModel(QObject* parent = nullptr);

    QString title() const { return title_; }
    void setTitle(const QString& title);
    QString columnSet() const { return columnSet_; }
    void setColumnSet(const QString& set);
    SnapshotHandle* snapshot() const { return snapshot_; }
    void setSnapshot(SnapshotHandle* snapshot);
    int limit() const { return limit_; }
    void setLimit(int limit);
    bool showsAppCount() const { return showsAppCount_; }
    void setShowsAppCount(bool on);
    bool expandable() const { return expandable_; }
    void setExpandable(bool on);
    bool showsProcessCount() const { return showsProcessCount_; }
    void setShowsProcessCount(bool on);

    /// Inputs given from C++ instead of a snapshot and a column set.
    void setApps(std::vector<AppUsage> apps, std::vector<AppColumn> columns, std::optional<std::int64_t> appCount);

    QVariantList columns() const { return columnsForQml_; }
    QString countLine() const { return countLine_; }
    QString countInfo() const;
    QString hovered() const { return hovered_; }
    bool confirming() const { return confirming_.has_value(); }
    QString confirmTitle() const;
    bool isOpen(const QString& id) const { return expanded_.contains(id); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    /// A tap on a row: opens or closes it when it can open.
    Q_INVOKABLE void toggle(const QString& id);
    /// The pointer entered or left a row.
    Q_INVOKABLE void enter(const QString& id);
    Q_INVOKABLE void leave(const QString& id);
    /// The row's Quit button: asks for confirmation when the row offers Quit.
    Q_INVOKABLE void requestQuit(const QString& id);
    /// The question's answers; either way the question goes.
    Q_INVOKABLE void confirmQuit();
    Q_INVOKABLE void cancelQuit();
    /// Reads the inputs again.
    Q_INVOKABLE void refresh();

signals:
    void titleChanged();
    void inputsChanged();
    void rowsChanged();
    void hoveredChanged();
    void confirmingChanged();
    /// The user confirmed quitting this app: {id, name, bundlePath}.
    void quitConfirmed(const QVariantMap& app);

private:
    struct Row {
        AppUsage app;
        QStringList cells;
        QVariantList processRows;
    };
    void rebuild();
    /// The process rows under an opened app, formatted.
    QVariantList processRowsOf(const AppUsage& app, DisplayUnits units) const;
    void setHovered(const QString& id);
    int indexOf(const QString& id) const;

    QString title_, columnSet_;
    QPointer<SnapshotHandle> snapshot_;
    int limit_ = 0;
    bool showsAppCount_ = false;
    bool expandable_ = false;
    bool showsProcessCount_ = false;
    bool fromCpp_ = false;
    std::vector<AppUsage> apps_;
    std::vector<AppColumn> columnList_;
    std::optional<std::int64_t> appCount_;

    std::vector<Row> rows_;
    QVariantList columnsForQml_;
    QString countLine_;
    QString hovered_;
    QSet<QString> expanded_;
    std::optional<AppUsage> confirming_;
};

} // namespace tavrix::app
