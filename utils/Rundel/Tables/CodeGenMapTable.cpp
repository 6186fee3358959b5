// A mapping arranges the instructions of one class in a grid: those that agree in the row fields
// share a row, and the column fields tell them apart. Its function leads from the instruction in
// the key column of a row to the instruction in one of the value columns.

#include "Tables/CodeGenMapTable.h"

#include "EmitterSupport.h"
#include "Target/CodeGenTarget.h"
#include "vorn/ADT/DenseMap.h"
#include "vorn/ADT/Hashing.h"
#include "vorn/ADT/SetVector.h"
#include "vorn/ADT/SmallVector.h"
#include "vorn/ADT/StringExtras.h"
#include "vorn/Rundel/Error.h"
#include "vorn/Rundel/OutputText.h"
#include "vorn/Rundel/Record.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {
namespace {

constexpr StringRef BinarySearch = R"(  unsigned mid;
  unsigned start = 0;
  unsigned end = @Size@;
  while (start < end) {
    mid = start + (end - start)/2;
    if (Opcode == @Name@Table[mid][0]) {
      break;
    }
    if (Opcode < @Name@Table[mid][0])
      end = mid;
    else
      start = mid + 1;
  }
  if (start == end)
    return -1; // Instruction doesn't exist in this table.

)";

/// Values are uniqued, so lists of them compare by address.
using ValueList = SmallVector<const Init*, 4>;

/// Column values count as equal when their texts are, whatever their kinds.
const StringInit* getText(const Init* Value) {
  const auto* Text = dyn_cast<StringInit>(Value);
  return Text ? Text : StringInit::get(Value->getAsUnquotedString());
}

ValueList getTexts(ArrayRef<const Init*> Values) {
  ValueList Texts;
  for (const Init* Value : Values)
    Texts.push_back(getText(Value));
  return Texts;
}

ValueList getFieldValues(const Record* Inst, const ListInit* Fields) {
  ValueList Values;
  for (const Init* Field : *Fields)
    Values.push_back(Inst->getValueInit(getText(Field)->getValue()));
  return Values;
}

/// A place in the grid: the values of the row fields, and then the texts of the column fields.
ValueList getCell(ValueList Row, ArrayRef<const Init*> ColumnTexts) {
  Row.append(ColumnTexts.begin(), ColumnTexts.end());
  return Row;
}

/// The elements of "ValueCols", each with a value for every column field.
std::vector<const ListInit*> getValueCols(const Record* Mapping) {
  const size_t NumFields = Mapping->getValueAsListInit("ColFields")->size();
  std::vector<const ListInit*> Columns;
  for (const Init* Element : *Mapping->getValueAsListInit("ValueCols")) {
    const auto* Column = dyn_cast<ListInit>(Element);
    if (!Column)
      PrintFatalError(Mapping, "InstrMapping record `" + Mapping->getName() +
                                   "' has an element of `ValueCols' that is no list!");
    if (Column->size() != NumFields)
      PrintFatalError("Record `" + Mapping->getName() +
                      "', field `ValueCols' entries don't match with the entries in 'ColFields' !");
    Columns.push_back(Column);
  }
  return Columns;
}

/// For each column field, the values that any mapping asks for, in the order first asked.
using ColumnEnums = std::map<std::string, SetVector<const StringInit*>>;

/// Gathers the enumerations of the column fields, and checks that each name they make is one.
ColumnEnums collectColumnEnums(ArrayRef<Record*> Mappings) {
  ColumnEnums ValuesByField;
  for (const Record* Mapping : Mappings) {
    // The mapping is a function, each column field an enumeration of its values.
    checkCppIdentifier(Mapping->getName(), Mapping, "relation");
    const std::vector<const ListInit*> Columns = getValueCols(Mapping);
    const ListInit* Fields = Mapping->getValueAsListInit("ColFields");
    for (unsigned I = 0; I != Fields->size(); ++I) {
      const std::string Field = Fields->getElement(I)->getAsUnquotedString();
      checkCppIdentifier(Field, Mapping, "column field");
      for (const ListInit* Column : Columns) {
        const StringInit* Value = getText(Column->getElement(I));
        checkCppIdentifier(Field + '_' + Value->getValue(), Mapping, "column value");
        ValuesByField[Field].insert(Value);
      }
    }
  }
  return ValuesByField;
}

void emitColumnEnums(const ColumnEnums& ValuesByField, raw_ostream& OS) {
  for (const auto& [Field, Values] : ValuesByField) {
    OS << "enum " << Field << " {\n";
    ListSeparator Comma(",\n");
    for (const StringInit* Value : Values)
      OS << Comma << '\t' << Field << '_' << Value->getValue();
    OS << "\n};\n\n";
  }
}

/// The view of one `InstrMapping` record.
struct RelationMapDesc {
  explicit RelationMapDesc(const Record* Def);

  const Record* Def;
  const std::string& Name;
  std::string FilterClass;
  const ListInit* RowFields;
  const ListInit* ColFields;
  const ListInit* KeyCol;
  std::vector<const ListInit*> ValueCols;
};

RelationMapDesc::RelationMapDesc(const Record* Def)
    : Def(Def),
      Name(Def->getName()),
      FilterClass(Def->getValueInit("FilterClass")->getAsUnquotedString()),
      RowFields(Def->getValueAsListInit("RowFields")),
      ColFields(Def->getValueAsListInit("ColFields")),
      KeyCol(Def->getValueAsListInit("KeyCol")),
      ValueCols(getValueCols(Def)) {
  if (ValueCols.empty())
    PrintFatalError(Def, "InstrMapping record `" + Name + "' has empty `ValueCols' field!");
  if (KeyCol->size() < ColFields->size())
    PrintFatalError(
        Def, "InstrMapping record `" + Name + "' has fewer values in `KeyCol' than `ColFields'!");
}

/// Works out the relation of one mapping, and writes its function.
class RelationMapWriter {
public:
  RelationMapWriter(const Record* Mapping, const RecordKeeper& Records,
                    const CodeGenTarget& Target);

  void emitFunction(raw_ostream& OS) const;

private:
  const Record* findRelated(const Record* Key, const ValueList& Row, const ListInit* Column) const;
  unsigned emitTable(raw_ostream& OS) const;
  void emitColumnChoice(raw_ostream& OS) const;

  const RelationMapDesc Desc;
  const CodeGenTarget& Target;

  /// The instructions by `getCell`.
  std::unordered_map<ValueList, SmallVector<const Record*, 1>, RangeHash> Grid;

  /// For each key instruction with any relative, its relative or null in each value column.
  DenseMap<const Record*, std::vector<const Record*>> Relations;
};

RelationMapWriter::RelationMapWriter(const Record* Mapping, const RecordKeeper& Records,
                                     const CodeGenTarget& Target)
    : Desc(Mapping), Target(Target) {
  if (Target.getInstrsByEnum().size() > UINT16_MAX)
    PrintFatalError(Mapping, "InstrMapping record `" + Desc.Name +
                                 "' cannot tell more than 65535 opcodes apart!");

  const ValueList KeyColumn = getTexts(Desc.KeyCol->getValues().slice(0, Desc.ColFields->size()));
  std::vector<std::pair<const Record*, ValueList>> Keys;
  for (const Record* Inst : Records.getAllDerivedDefinitions(Desc.FilterClass)) {
    const ValueList Row = getFieldValues(Inst, Desc.RowFields);
    const ValueList Column = getTexts(getFieldValues(Inst, Desc.ColFields));
    if (Column == KeyColumn)
      Keys.emplace_back(Inst, Row);
    Grid[getCell(Row, Column)].push_back(Inst);
  }

  for (const auto& [Key, Row] : Keys) {
    std::vector<const Record*> Related;
    for (const ListInit* Column : Desc.ValueCols)
      Related.push_back(findRelated(Key, Row, Column));
    if (std::ranges::any_of(Related, std::identity()))
      Relations[Key] = std::move(Related);
  }
}

const Record* RelationMapWriter::findRelated(const Record* Key, const ValueList& Row,
                                             const ListInit* Column) const {
  const auto Found = Grid.find(getCell(Row, getTexts(Column->getValues())));
  if (Found == Grid.end())
    return nullptr;
  if (Found->second.size() > 1)
    PrintFatalError("Multiple matches found for `" + Key->getName() + "', for the relation `" +
                    Desc.Name + "', row fields [" + join(Row, ", ", &Init::getAsString) +
                    "], column `" + Column->getAsString() + "'");
  return Found->second.front();
}

void RelationMapWriter::emitFunction(raw_ostream& OS) const {
  OS << "// " << Desc.Name << "\nVORN_READONLY\nint " << Desc.Name << "(uint16_t Opcode";
  if (Desc.ValueCols.size() > 1)
    for (const Init* Field : *Desc.ColFields)
      OS << ", enum " << Field->getAsUnquotedString() << " in" << Field->getAsUnquotedString();
  OS << ") {\n";
  const unsigned TableSize = emitTable(OS);
  OS << fillIn(BinarySearch, {{"Name", Desc.Name}, {"Size", TableSize}});
  emitColumnChoice(OS);
  OS << "}\n\n";
}

/// Writes a row for each key instruction, in opcode order, and returns their number.
unsigned RelationMapWriter::emitTable(raw_ostream& OS) const {
  const std::string Scope = Target.getName() + "::";
  OS << "static const uint16_t " << Desc.Name << "Table[][" << Desc.ValueCols.size() + 1
     << "] = {\n";
  unsigned TableSize = 0;
  for (const CodeGenInstruction* Inst : Target.getInstrsByEnum()) {
    const auto Found = Relations.find(Inst->TheDef);
    if (Found == Relations.end())
      continue;
    OS << "  { " << Scope << Inst->TheDef->getName();
    for (const Record* Related : Found->second)
      OS << ", " << (Related ? Scope + Related->getName() : "(uint16_t)-1U");
    OS << " },\n";
    ++TableSize;
  }

  // An array must not be empty.
  if (TableSize == 0)
    OS << "  { " << Scope << "INSTRUCTION_LIST_END, " << Scope << "INSTRUCTION_LIST_END }";
  OS << "}; // End of " << Desc.Name << "Table\n\n";
  return TableSize;
}

void RelationMapWriter::emitColumnChoice(raw_ostream& OS) const {
  if (Desc.ValueCols.size() == 1) {
    OS << "  return " << Desc.Name << "Table[mid][1];\n";
    return;
  }
  for (size_t C = 0; C != Desc.ValueCols.size(); ++C) {
    OS << "  if (in";
    ListSeparator And(" && in");
    for (unsigned I = 0; I != Desc.ColFields->size(); ++I) {
      const std::string Field = Desc.ColFields->getElement(I)->getAsUnquotedString();
      OS << And << Field << " == " << Field << '_'
         << Desc.ValueCols[C]->getElement(I)->getAsUnquotedString();
    }
    OS << ")\n    return " << Desc.Name << "Table[mid][" << C + 1 << "];\n";
  }
  OS << "  return -1;";
}

} // namespace

struct InstrMapTables::Relations {
  const CodeGenTarget& Target;
  ColumnEnums Enums;
  std::vector<RelationMapWriter> Writers;
  std::vector<const Record*> Mappings;
};

InstrMapTables::InstrMapTables(const RecordKeeper& Records, const CodeGenTarget& Target) {
  const std::vector<Record*>& Mappings = Records.getAllDerivedDefinitions("InstrMapping");
  if (Mappings.empty())
    return;
  std::vector<RelationMapWriter> Writers;
  ColumnEnums Enums = collectColumnEnums(Mappings);
  Writers.reserve(Mappings.size());
  for (const Record* Mapping : Mappings)
    Writers.emplace_back(Mapping, Records, Target);
  Made.reset(new Relations{Target, std::move(Enums), std::move(Writers),
                           std::vector<const Record*>(Mappings.begin(), Mappings.end())});
}

void InstrMapTables::declareColumnValues(NameScope& Scope, std::vector<std::string>& MadeUp) const {
  if (!Made)
    return;
  // Relations that share a field and a value share its enumerator too.
  std::set<std::pair<std::string, std::string>> Entered;
  for (const Record* Mapping : Made->Mappings) {
    const ListInit* Fields = Mapping->getValueAsListInit("ColFields");
    for (unsigned I = 0; I != Fields->size(); ++I) {
      const std::string Field = Fields->getElement(I)->getAsUnquotedString();
      for (const ListInit* Column : getValueCols(Mapping)) {
        const std::string Value = getText(Column->getElement(I))->getValue();
        if (!Entered.emplace(Field, Value).second)
          continue;
        std::string Name = Field + '_' + Value;
        Scope.declare(Name, Mapping, "the value '" + Value + "' of column field '" + Field + "'");
        MadeUp.push_back(std::move(Name));
      }
    }
  }
}

InstrMapTables::~InstrMapTables() = default;

void InstrMapTables::emit(raw_ostream& OS) const {
  if (!Made)
    return;
  const std::string& TargetName = Made->Target.getName();
  const GuardedSection Section(OS, "GET_INSTRMAP_INFO");
  OS << "namespace vorn {\n\nnamespace " << TargetName << " {\n\n";
  emitColumnEnums(Made->Enums, OS);
  for (const RelationMapWriter& Writer : Made->Writers)
    Writer.emitFunction(OS);
  OS << "} // End " << TargetName << " namespace\n} // End vorn namespace\n";
}

} // namespace vorn
