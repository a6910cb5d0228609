// Shared domain rules of the office server; see the module folders beside this file.
namespace tarvo::domain {}
