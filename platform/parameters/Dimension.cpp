/*
 * Builds the process's dimensions from the unit table on first use and finds them by position or
 * name, and their units by position or symbol. The static lookups go through dimensions(), which
 * fills the shared store under its mutex when the view is empty. Each Dimension owns its units and
 * picks its storage unit while it is constructed. Freeing empties the store, and that emptiness is
 * what makes the next lookup build it again.
 */
#include "platform/parameters/Dimension.h"

#include "platform/parameters/GenList.h"
#include "platform/parameters/UnitTable.h"

#include <mutex>
#include <utility>

CV_REGISTER(Dimension, VObject)

namespace {

struct DimensionStore
{
    std::mutex mutex;
    std::vector<std::unique_ptr<Dimension>> owned;
    // Same order as owned, so the place of a pointer here equals that dimension's index().
    std::vector<Dimension*> view;
    std::unique_ptr<GenList> list; // refers to the dimensions: freed first
};

DimensionStore& store()
{
    static DimensionStore s;
    return s;
}

// The caller must hold the mutex and pass an empty store, because rows are appended and their
// numbering starts at 0.
void buildFromTable(DimensionStore& s)
{
    const auto rows = unit_table::dimensions();
    s.owned.reserve(rows.size());
    s.view.reserve(rows.size());
    for (size_t d = 0; d < rows.size(); ++d) {
        const int dimIndex = static_cast<int>(d);
        std::vector<std::unique_ptr<Unit>> units;
        for (size_t u = 0; u < rows[d].units.size(); ++u) {
            const unit_table::UnitRow& r = rows[d].units[u];
            units.push_back(std::make_unique<Unit>(dimIndex, static_cast<int>(u), Text(r.symbol), r.numerator,
                                                   r.denominator, r.zero));
        }
        s.owned.push_back(std::make_unique<Dimension>(dimIndex, Text(rows[d].name), std::move(units)));
        s.view.push_back(s.owned.back().get());
    }
    // Built last, because its items are plain pointers to the dimensions made above.
    s.list = std::make_unique<GenList>(Text(u"Dimensions"));
    for (Dimension* d : s.view)
        s.list->addItem(d->name(), d);
}

} // namespace

// The list takes its name from the member name_, not the parameter, which has been moved from by
// then; this relies on name_ being declared before unitList_.
Dimension::Dimension(int index, Text name, std::vector<std::unique_ptr<Unit>> units)
    : index_(index), name_(std::move(name)), units_(std::move(units)),
      unitList_(std::make_unique<GenList>(name_))
{
    for (const auto& u : units_)
        unitList_->addItem(u->symbol(), u.get());
    // Only the first table decides the storage unit. If it has no row for this dimension, or names
    // a symbol not found here, storageUnit_ stays 0, the base unit. If the row names the third
    // unit, storageUnit_ becomes 2.
    const auto tables = unit_table::assignmentTables();
    if (!tables.empty()) {
        for (const unit_table::AssignmentRow& row : tables.front().assignments) {
            if (name_ == Text(row.dimension)) {
                const int found = indexOfUnit(Text(row.symbol));
                if (found >= 0)
                    storageUnit_ = found;
            }
        }
    }
}

Dimension::~Dimension() = default;

Unit* Dimension::getUnitAt(int i) const
{
    // Refusing -1 here lets findUnit pass on the result of indexOfUnit unchecked.
    return i >= 0 && i < getUnitCount() ? units_[static_cast<size_t>(i)].get() : nullptr;
}

int Dimension::indexOfUnit(const Text& symbol) const
{
    // Exact matches are tried over all units first, so with both "MPa" and "mPa" present, "mPa"
    // still finds its own unit.
    for (int i = 0; i < getUnitCount(); ++i)
        if (units_[static_cast<size_t>(i)]->symbol() == symbol)
            return i;
    int found = -1;
    for (int i = 0; i < getUnitCount(); ++i) {
        if (units_[static_cast<size_t>(i)]->symbol().equalsNoCase(symbol)) {
            if (found >= 0)
                return -1; // "Mpa" could be MPa or mPa: refuse to guess
            found = i;
        }
    }
    return found;
}

int Dimension::setDefUnit(int i)
{
    if (!getUnitAt(i))
        return 0;
    defUnit_ = i;
    return 1;
}

std::u16string Dimension::unitTable()
{
    std::u16string table;
    for (const Dimension* dimension : dimensions()) {
        // Each symbol brings its own leading tab, so a dimension without units gives just its name
        // and a line end.
        table += dimension->name().str();
        for (int i = 0; i < dimension->getUnitCount(); ++i)
            table += u"\t" + dimension->getUnitAt(i)->symbol().str();
        table += u"\n";
    }
    return table;
}

const std::vector<Dimension*>& Dimension::dimensions()
{
    DimensionStore& s = store();
    // The lock covers both the test and the build, so simultaneous first calls build the list
    // once. The mutex is not recursive: nothing run by buildFromTable may call dimensions().
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.view.empty())
        buildFromTable(s);
    return s.view;
}

Dimension* Dimension::getDimensionAt(int i)
{
    const auto& list = dimensions();
    return i >= 0 && i < static_cast<int>(list.size()) ? list[static_cast<size_t>(i)] : nullptr;
}

int Dimension::indexOf(const Text& name)
{
    const auto& list = dimensions();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->name().equalsNoCase(name))
            return static_cast<int>(i);
    return -1;
}

DimId Dimension::find(const Text& name) { return DimId(indexOf(name)); }

GenList* Dimension::getDimensionList()
{
    // Called for its side effect: it makes sure the store's list exists before it is returned.
    dimensions();
    return store().list.get();
}

// Dimension, Unit and list pointers obtained earlier dangle after this, so their users must be
// done. A rebuilt dimension starts with default unit 0 again.
void Dimension::freeDimensionList()
{
    DimensionStore& s = store();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.list.reset();
    s.view.clear();
    s.owned.clear();
}

int Dimension::isEqual(const VObject* other) const
{
    const Dimension* d = cvCast<Dimension>(other);
    return d && (d == this || (d->index_ == index_ && d->name_ == name_));
}
