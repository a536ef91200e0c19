/*
 * Shows a fixed table of labels to Qt's views as a flat list: each row is one entry of the table,
 * turned into a QString only when a view asks for it.
 */
#include "label_list_model.h"

namespace tolvane {

LabelListModel::LabelListModel(const Labels& labels, QObject* parent)
    : QAbstractListModel(parent)
    , labels_(labels)
{
}

int LabelListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(labels_.size());
}

QVariant LabelListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole)) {
        return {};
    }
    const std::string_view label = labels_[static_cast<std::size_t>(index.row())];
    // The label is read as UTF-8 with its explicit length, so it needs no terminating NUL.
    return QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
}

} // namespace tolvane
