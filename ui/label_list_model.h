// A drop-down list's items read straight from one of the core's label tables:
// no string, item object or copy per row, and one model serves every list of
// its kind while each list keeps its own position.
#pragma once

#include "core/chemical_lists.h"

#include <QAbstractListModel>

#include <array>
#include <string_view>

namespace tolvane {

class LabelListModel : public QAbstractListModel {
public:
    using Labels = std::array<std::string_view, tolvane::ListSize>;

    // The table must outlive the model: the core's tables are constants.
    LabelListModel(const Labels& labels, QObject* parent);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index,
                                int role = Qt::DisplayRole) const override;

private:
    const Labels& labels_;
};

} // namespace tolvane
