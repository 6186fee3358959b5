// The recursive-descent parser of the Rundel language. There is no syntax tree: records are built
// while their text is read.

#pragma once

#include "RNLexer.h"
#include "vorn/ADT/ArrayRef.h"
#include "vorn/ADT/Twine.h"
#include "vorn/Rundel/Record.h"
#include "vorn/Rundel/Record/BindingPlan.h"

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {

/// Reads the main buffer of a source manager into a record database.
///
/// Every Parse function starts at the current token and stops at the first one it does not use. On
/// failure it has reported the error and returns true, null or an empty list. `CurRec` is the
/// record whose fields and template arguments are in scope; a pointer to it may be null.
///
/// The defs of a `defm` list their prototypes among their superclasses, and the prototypes belong
/// to the parser: it must live for as long as the records are read.
class RNParser {
public:
  RNParser(SourceMgr& Sources, RecordKeeper& Keeper) : Lex(Sources), Keeper(Keeper) {}

  /// Returns true if an error stopped the parse. Some errors do not, see `ErrorsPrinted`.
  bool ParseFile();

  const RNLexer::DependencyMap& getDependencies() const { return Lex.getDependencies(); }

private:
  using ValueList = std::vector<const Init*>;
  using RangeList = std::vector<unsigned>;

  /// The arguments of a dag, and a name for each.
  struct DagArgList {
    ValueList Values;
    std::vector<const StringInit*> Names;
  };

  /// One item of a top-level `let`.
  struct LetRecord {
    const StringInit* FieldName;
    /// The position that receives bit 0 of the value comes first. Empty for the whole field.
    RangeList BitList;
    const Init* Value;
    SMLoc SourceLoc;
    /// The field type to which `Value` was last assigned as a whole, and the value that it was
    /// converted to: a `let` around many records sets fields of one type over and over.
    const RecTy* ConvertedType = nullptr;
    const Init* Converted = nullptr;
  };

  struct ForeachLoop {
    const VarInit* Iterator;
    const ListInit* IterValues;
  };

  /// The value of one loop's iterator in the copy that is being made.
  struct IterRecord {
    const VarInit* Iterator;
    const Init* Value;
  };
  using IterSet = std::vector<IterRecord>;

  /// A class or multiclass as it is named after a colon, with its template values.
  template <typename T>
  struct Reference {
    SMRange Range;
    /// Null if the reference could not be read.
    T* Referenced = nullptr;
    ValueList Arguments;
  };
  using SubClassReference = Reference<Record>;
  using SubMultiClassReference = Reference<MultiClass>;

  /// What the instances of one `defm` have in common.
  struct DefmStatement {
    /// From the keyword to the token after the prefix.
    SMRange Head;
    /// If none is written, null until the first instance draws an anonymous name.
    const Init* Prefix;
    std::vector<Record*> Instances;
    /// The prefix cast to a string, once the first instance needs it.
    const Init* PrefixText = nullptr;
    /// The values that resolving the instances leaves as they are, from `KeptStarts[I]` on for
    /// instance I.
    std::vector<Record::KeptValue> Kept = {};
    std::vector<size_t> KeptStarts = {};
    /// For each instance, the fields that can hold references after binding, or null where any
    /// can; and whether classes were added to the instances, which makes any field so.
    std::vector<const std::vector<uint32_t>*> OpenFields = {};
    bool HasClasses = false;
  };

  enum IDParseMode {
    IDModeValue, ///< An identifier must be defined.
    IDModeName,  ///< An identifier that is no variable stands for its text, and `{` ends the value.
  };

  /// How deeply the input may nest on the stack that the run has.
  static unsigned nestingLimit();

  /// Counts one level of nesting for as long as it lives.
  class NestingLevel {
  public:
    explicit NestingLevel(RNParser& Parser) : Parser(Parser) { ++Parser.Nesting; }
    ~NestingLevel() { --Parser.Nesting; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    /// Reports an error if one more level could overflow the stack.
    bool isTooDeep() const;

  private:
    RNParser& Parser;
  };

  // Tokens and errors: RNParser.cpp.

  bool isAt(rntok::TokKind Kind) const { return Lex.getCode() == Kind; }
  /// Whether the current token starts the superclass list or the body, and so ends a name.
  bool isAtObjectBody() const;
  /// Skips the current token if it is of this kind, and says whether it was.
  bool consume(rntok::TokKind Kind);
  /// Skips the current token, or fails with \p Message if it is of another kind.
  bool expect(rntok::TokKind Kind, const char* Message);
  /// As expect(), and the failure points out the bracket that is left open as well.
  bool expectClosing(rntok::TokKind Kind, const char* Message, SMLoc Opening);
  /// The text of the current identifier, which is skipped; or null, having reported \p Message.
  const StringInit* expectIdentifier(const char* Message);

  // Each reports an error, at the current token if given no location, and returns the failure.
  bool error(SMLoc Loc, const Twine& Message) const;
  bool error(const Twine& Message) const { return error(Lex.getLoc(), Message); }
  std::nullptr_t errorNull(SMLoc Loc, const Twine& Message) const;
  std::nullptr_t errorNull(const Twine& Message) const { return errorNull(Lex.getLoc(), Message); }

  // Files, classes, defs, `let` and `foreach`: RNParser.cpp.

  bool ParseObjectList();
  bool ParseObject();
  /// One object, or any number of them in braces.
  bool parseObjectOrBlock(const char* UnclosedMessage);
  bool ParseClass();
  /// Null if no name is written, and also if it is faulty: the parse goes on without it.
  const Init* ParseObjectName();
  const StringInit* GetNewAnonymousName();
  bool ParseDef();
  bool parsePlainDef(std::unique_ptr<Record> Def, SMLoc Loc);
  bool ParseTopLevelLet();
  std::vector<LetRecord> ParseLetList();
  bool applyLetScopes(Record& Rec);
  /// Whether every value of the enclosing `let` lists is constant.
  bool letsAreConstant() const;
  bool applyLet(Record& Rec, LetRecord& Let);
  bool ParseForeach();
  const VarInit* ParseForeachDeclaration(const ListInit*& IterValues);
  const ListInit* parseForeachRange();
  bool unrollLoops(const Record& Def, SMLoc Loc);
  /// Copies \p Def for every combination of values of the loops that \p IterVals leaves open.
  bool ProcessForeachDefs(const Record& Def, SMLoc Loc, IterSet& IterVals);
  bool addLoopCopy(const Record& Def, SMLoc Loc, const IterSet& IterVals);
  bool bindIterator(Record& Copy, SMLoc Loc, const IterRecord& Binding);

  // Fields, derivation and bodies: RNParserRecords.cpp.

  /// Adds the field, or assigns its value to the field of that name that \p Rec already has.
  bool AddValue(Record& Rec, SMLoc Loc, const RecordVal& Field);
  bool addFieldsOf(const Record& Source, Record& Rec, SMLoc Loc);
  bool SetValue(Record& Rec, SMLoc Loc, const Init* Name, ArrayRef<unsigned> BitList,
                const Init* Value, bool AllowSelfAssignment = false);
  /// The value of \p Field with the bits of \p Value put at the positions of \p BitList.
  const Init* replaceBits(const RecordVal& Field, SMLoc Loc, ArrayRef<unsigned> BitList,
                          const Init* Value);
  /// Sets a field and puts its value in the place of every reference to it.
  bool substitute(Record& Rec, SMLoc Loc, const Init* Name, const Init* Value);
  /// Gives a template argument its value, after which the record no longer needs that field.
  bool bindArgument(Record& Rec, SMLoc Loc, const Init* Name, const Init* Value);
  static bool lacksDefault(const Record& Rec, const Init* Argument);
  /// Checks that \p Rec holds a default for each argument of \p Base after the first \p NumGiven.
  bool checkDefaults(const Record& Rec, SMLoc Loc, const Record& Base, size_t NumGiven);
  bool AddSubClass(Record& Rec, const SubClassReference& Ref);
  bool addSuperClasses(Record& Rec, const SubClassReference& Ref);
  SubClassReference ParseSubClassReference(Record* CurRec);
  /// Reads the `<values>` of a reference to \p Template, if there are any.
  bool parseTemplateValues(Record* CurRec, const Record& Template, ValueList& Values);
  /// Returns the name of the field. A null \p CurRec stands for the current multiclass.
  const Init* ParseDeclaration(Record* CurRec, bool IsTemplateArg);
  /// Reads the list if one is there.
  bool ParseTemplateArgList(Record* CurRec);
  bool ParseObjectBody(Record& Rec);
  bool ParseBody(Record& Rec);
  bool ParseBodyItem(Record& Rec);

  // Multiclasses and `defm`: RNParserMultiClass.cpp.

  bool ParseMultiClass();
  bool parseMultiClassBody();
  MultiClass* ParseMultiClassID();
  SubMultiClassReference ParseSubMultiClassReference(Record* CurRec);
  bool errorSelfInstantiation(const SubMultiClassReference& Ref) const;
  bool AddSubMultiClass(const SubMultiClassReference& Ref);
  /// Hands a finished record to the current multiclass, whose template arguments it receives.
  void addPrototype(std::unique_ptr<Record> Prototype);
  bool ParseDefm();
  bool parseDefmMultiClass(DefmStatement& Defm);
  bool parseDefmClasses(DefmStatement& Defm);
  /// Turns a prototype into a def or, inside a multiclass, into a prototype of that multiclass.
  /// \p Plan, if given, is that of the prototype.
  bool addInstance(DefmStatement& Defm, const SubMultiClassReference& Ref, Record& Prototype,
                   BindingPlan* Plan);
  std::unique_ptr<Record> InstantiateMulticlassDef(DefmStatement& Defm, Record& Prototype,
                                                   const BindingPlan* Plan);
  bool enterInstance(std::unique_ptr<Record> Instance, SMLoc DefmLoc,
                     const SubMultiClassReference& Ref, const Record& Prototype,
                     const BindingPlan* Plan);
  /// Substitutes the prefix of a fresh instance for NAME.
  static void substituteName(Record& Instance, const BindingPlan* Plan);
  bool ResolveMulticlassDefArgs(Record& Instance, SMLoc DefmLoc, SMLoc RefLoc,
                                const SubMultiClassReference& Ref, bool RemoveBound,
                                BindingPlan* Plan = nullptr);
  bool ResolveMulticlassDef(Record& Instance, SMLoc DefmLoc);

  // Types and ranges: RNParserTypes.cpp.

  const RecTy* ParseType();
  const RecTy* parseBitsType();
  Record* ParseClassID();
  RangeList parseRangeList();
  bool ParseRangePiece(RangeList& Numbers);
  /// Reads a range list in angle brackets if one is there.
  bool ParseOptionalRangeList(RangeList& Numbers);
  /// Reads a range list in braces if one is there.
  bool ParseOptionalBitList(RangeList& Numbers);

  // Values: RNParserValues.cpp.

  /// \p Expected is a hint that types list literals; the value is not converted to it.
  const Init* ParseValue(Record* CurRec, const RecTy* Expected = nullptr,
                         IDParseMode Mode = IDModeValue);
  /// Applies the bit ranges, slices and field accesses that follow \p Value, which may be null.
  const Init* parseSuffixes(const Init* Value, IDParseMode Mode);
  const Init* parseBitRangeSuffix(const Init* Value);
  const Init* parseSliceSuffix(const Init* Value);
  const Init* parseFieldSuffix(const Init* Value);
  const Init* parsePastes(Record* CurRec, const RecTy* Expected, const Init* First);
  const Init* ParseSimpleValue(Record* CurRec, const RecTy* Expected, IDParseMode Mode);
  /// An integer, a binary literal, a string, a code fragment or `?`.
  const Init* parseScalarLiteral();
  const Init* ParseIDValue(Record* CurRec, const StringInit* Name, SMLoc Loc, IDParseMode Mode);
  const Init* findVariable(Record* CurRec, const StringInit* Name) const;
  const Init* parseAnonymousInstance(Record* CurRec, const StringInit* ClassName, SMLoc Loc);
  const Init* addAnonymousInstance(const SubClassReference& Ref);
  /// The values are expected to have the types of the template arguments of \p ArgsRec if that is
  /// given, else \p ElementType.
  ValueList ParseValueList(Record* CurRec, const Record* ArgsRec, const RecTy* ElementType);
  /// Reads a value list, which may be empty, and the bracket that closes it.
  bool parseValuesUntil(rntok::TokKind Closing, const char* UnclosedMessage, Record* CurRec,
                        const RecTy* ElementType, ValueList& Values);
  const Init* parseBitsLiteral(Record* CurRec);
  const Init* joinBits(const ValueList& Values, SMLoc Loc) const;
  const ListInit* parseListLiteral(Record* CurRec, const RecTy* Expected);
  const RecTy* inferElementType(const ValueList& Values, const RecTy* Given,
                                const RecTy* Expected) const;
  const Init* parseDagLiteral(Record* CurRec);
  bool ParseDagArgList(Record* CurRec, DagArgList& Args);
  /// Reads `:$name` if it is there.
  bool parseDagName(StringRef& Name, const char* Message);

  // Bang operators: RNParserOperators.cpp.

  FoldContext foldContext(const Record* CurRec, SMLoc Loc) const {
    return {Keeper, CurRec, CurMultiClass, Loc};
  }
  const Init* ParseOperation(Record* CurRec, const RecTy* Expected);
  const Init* parseUnaryOperation(Record* CurRec, UnOpInit::UnaryOp Opcode);
  const RecTy* ParseOperatorType();
  const RecTy* inferUnaryType(UnOpInit::UnaryOp Opcode, const Init* Operand) const;
  /// A null \p Type stands for the type of the first operand, which is a list.
  const Init* parseBinaryOperation(Record* CurRec, BinOpInit::BinaryOp Opcode, const RecTy* Type);
  const Init* parseTernaryOperation(Record* CurRec, TernOpInit::TernaryOp Opcode,
                                    const RecTy* Expected);
  const RecTy* inferTernaryType(TernOpInit::TernaryOp Opcode, const Init* Second,
                                const Init* Third) const;

  RNLexer Lex;
  /// The enclosing top-level `let` lists, outermost first.
  std::vector<std::vector<LetRecord>> LetScopes;
  std::unordered_map<StringRef, std::unique_ptr<MultiClass>> MultiClassMap;
  /// The enclosing loops, outermost first.
  std::vector<ForeachLoop> Loops;
  /// The multiclass that is being read, or null.
  MultiClass* CurMultiClass = nullptr;
  /// How a defm binds the template values in the instances of each prototype, by the prototypes'
  /// places in their multiclass. On the large benchmark target this saves 78 M instructions, 14%
  /// of parsing.
  std::unordered_map<const MultiClass*, std::vector<std::unique_ptr<BindingPlan>>> BindingPlans;
  /// Plans for other names, which a defm's values may still point into.
  std::vector<std::unique_ptr<BindingPlan>> RetiredPlans;
  /// The name values of the prototypes of CurMultiClass.
  std::unordered_set<const Init*> PrototypeNames;
  RecordKeeper& Keeper;
  const StringInit* const NameField = StringInit::get("NAME");
  unsigned AnonymousCounter = 0;
  unsigned Nesting = 0;
  /// The deepest nesting that the run's stack holds.
  const unsigned NestingLimit = nestingLimit();
};

} // namespace vorn
