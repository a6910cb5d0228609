/*
 * Makes the missing-document rule, the storage key and the document validators callable by name
 * with JSON values. The entry for missing types rebuilds HeldDocument records from JSON objects
 * first; the other function entry only converts three strings. The validators go to add_schemas
 * directly.
 */
#include "domain/documents/documents.hpp"
#include "domain/validation/vector_schemas.hpp"

namespace tarvo::domain::vectors {

void register_documents_vectors(Registry& registry) {
  registry.functions["missingTypes"] = [](const Json& args) {
    std::vector<documents::HeldDocument> held;
    // typeKey and uploadStatus must be present, since at() throws without them. A deletedAt that
    // is absent or null means the document is live, and any other value marks it deleted.
    for (const auto& doc : args.at(0)) {
      documents::HeldDocument entry{doc.at("typeKey"), !doc.value("deletedAt", Json()).is_null(),
                                    doc.at("uploadStatus"), std::nullopt};
      // contains() has to come first: doc is const, and operator[] on a const object must not be
      // used with a key that is absent. A null date leaves expiry_date unset.
      if (doc.contains("expiryDate") && doc["expiryDate"].is_string()) entry.expiry_date = doc["expiryDate"];
      held.push_back(std::move(entry));
    }
    return Json(documents::missing_types(held, args.at(1).get<std::vector<std::string>>(),
                                         args.at(2).get<std::string>()));
  };
  // Argument order is tenant, traveler, document; an id that is not a UUID makes file_key_of throw
  // through this entry.
  registry.functions["fileKeyOf"] = [](const Json& args) {
    return Json(documents::file_key_of(args.at(0).get<std::string>(), args.at(1).get<std::string>(),
                                       args.at(2).get<std::string>()));
  };

  add_schemas(registry, {
                            {"DocumentTypeInput", documents::validate_document_type_input},
                            {"UpdateDocumentTypeInput", documents::validate_update_document_type_input},
                            {"DocumentInput", documents::validate_document_input},
                            {"UpdateDocumentInput", documents::validate_update_document_input},
                            {"DocumentsQuery", documents::validate_documents_query},
                            {"ExpiringQuery", documents::validate_expiring_query},
                        });
}

}  // namespace tarvo::domain::vectors
