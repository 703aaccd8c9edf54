#pragma once

#include "Controls/KeyedListModel.hpp"

#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace tavrix::app {

/// One of the apps using the most as the dropdown lists it.
struct BusiestRow {
    QString id;
    QString name;
    QString flag;
    QString bundlePath;
    QString iconSymbol;
    double cpu = 0;    ///< share of the list's largest CPU, 0…1
    double memory = 0; ///< share of the list's largest memory, 0…1
    QString cpuText;
    QString cpuTip;
    QString memoryText;
    QString memoryTip;
    bool offersQuit = false;
};

/// The dropdown's "Using the most" rows, one per place in the list: a new turn reports only the roles that
/// changed in each place, so a row whose app and figures stayed is not touched, and a place whose app changed
/// keeps its delegate (the hover and the quit question follow the app's id in the dropdown's model).
class BusiestRows : public KeyedListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the dropdown's model")

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        FlagRole,
        AppRole,
        CpuRole,
        MemoryRole,
        CpuTextRole,
        CpuTipRole,
        MemoryTextRole,
        MemoryTipRole,
        OffersQuitRole,
    };

    using KeyedListModel::KeyedListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void update(std::vector<BusiestRow> rows);
    /// [{id, offersQuit}] of the rows, for the quit question.
    QVariantList quitRows() const;

private:
    struct Place {
        int place;
        BusiestRow row;
    };
    std::vector<Place> places_;
};

} // namespace tavrix::app
