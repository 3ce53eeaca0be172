/*
 * Reads, writes and deletes secrets through libsecret's blocking calls on a service reference that
 * the store holds. Reading and removing both go through find_items, which searches by the
 * attributes built from the item's name, while writing stores directly under the same attributes.
 * The small deleters tie each GLib or libsecret object to a unique_ptr, so early returns release
 * them. Library errors are turned into failure texts by taken_error_text.
 */
#include "platform/desktop_secret_store.hpp"

#include <libsecret/secret.h>

#include <memory>
#include <utility>

namespace platform {

namespace {

struct SchemaUnref {
    void operator()(SecretSchema* schema) const { secret_schema_unref(schema); }
};
using Schema = std::unique_ptr<SecretSchema, SchemaUnref>;

struct HashTableUnref {
    void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
using Attributes = std::unique_ptr<GHashTable, HashTableUnref>;

// Frees the list's nodes and also drops the reference held on each item, so an item must not be
// used after its list is gone.
struct ItemListFree {
    void operator()(GList* items) const { g_list_free_full(items, g_object_unref); }
};
using ItemList = std::unique_ptr<GList, ItemListFree>;

struct SecretValueUnref {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using Value = std::unique_ptr<SecretValue, SecretValueUnref>;

// Takes over the error: the text is copied before the error is freed, and the caller's pointer
// must not be used afterwards. A call that failed without setting an error gets the fixed text.
std::string taken_error_text(GError* error) {
    std::string text = error != nullptr ? error->message : "the Secret Service refused";
    g_clear_error(&error);
    return text;
}

Schema schema_of(const SecretItemName& name) {
    return Schema(secret_schema_new(name.schema.c_str(), SECRET_SCHEMA_NONE, "service",
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, "account",
                                    SECRET_SCHEMA_ATTRIBUTE_STRING, nullptr));
}

// The table has no free functions and borrows its strings, so `name` must outlive it and stay
// unchanged meanwhile. The label is left out: two names that differ only in label mean the same
// item.
Attributes attributes_of(const SecretItemName& name) {
    GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
    g_hash_table_insert(table, const_cast<char*>("service"),
                        const_cast<char*>(name.schema.c_str()));
    g_hash_table_insert(table, const_cast<char*>("account"),
                        const_cast<char*>(name.account.c_str()));
    return Attributes(table);
}

// Every matching item, locked ones included, after asking to unlock them.
Result<ItemList> find_items(SecretService* service, const SecretItemName& name, bool with_secrets) {
    const Schema schema = schema_of(name);
    const Attributes attributes = attributes_of(name);
    // Without SECRET_SEARCH_ALL the search would give at most one match, and remove() would leave
    // the others behind.
    int flags = SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK;
    if (with_secrets)
        flags |= SECRET_SEARCH_LOAD_SECRETS;
    GError* error = nullptr;
    GList* items =
        secret_service_search_sync(service, schema.get(), attributes.get(),
                                   static_cast<SecretSearchFlags>(flags), nullptr, &error);
    if (error != nullptr) {
        g_list_free_full(items, g_object_unref);
        return fail(taken_error_text(error));
    }
    // No match is an empty list, which is a null pointer here and still a success; read() relies
    // on that to tell a missing item from a failure.
    return ItemList(items);
}

Result<std::string> secret_text(SecretItem* item) {
    // Unlocking was already asked for by the search, so an item still locked here was not
    // unlocked, and its secret cannot be loaded.
    if (secret_item_get_locked(item))
        return fail("the stored item is locked");
    // The getter hands out a reference of its own, which Value releases. It gives null while the
    // secret is not loaded, hence the explicit load and second try below.
    Value value(secret_item_get_secret(item));
    if (!value) {
        GError* error = nullptr;
        if (!secret_item_load_secret_sync(item, nullptr, &error))
            return fail(taken_error_text(error));
        value.reset(secret_item_get_secret(item));
        if (!value)
            return fail("the stored item has no secret");
    }
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    // With an explicit length the check also rejects zero bytes inside the secret, and the bytes
    // need no terminator.
    if (!g_utf8_validate(bytes, static_cast<gssize>(length), nullptr))
        return fail("the stored secret is not text");
    return std::string(bytes, length);
}

}  // namespace

Result<SecretStore> SecretStore::open() {
    GError* error = nullptr;
    // Opens the session for passing secrets at once, so a failure to set it up shows here and not
    // at the first read. The reference received belongs to the store.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (service == nullptr)
        return fail(taken_error_text(error));
    g_clear_error(&error);
    return SecretStore(service);
}

SecretStore::SecretStore(SecretStore&& other) noexcept
    : service_(std::exchange(other.service_, nullptr)) {}

// Drops the reference held so far before taking the other's, and leaves the other store null so
// that its destructor releases nothing.
SecretStore& SecretStore::operator=(SecretStore&& other) noexcept {
    if (this != &other) {
        if (service_ != nullptr)
            g_object_unref(service_);
        service_ = std::exchange(other.service_, nullptr);
    }
    return *this;
}

SecretStore::~SecretStore() {
    if (service_ != nullptr)
        g_object_unref(service_);
}

Result<std::optional<std::string>> SecretStore::read(const SecretItemName& name) {
    ItemList items = TRY(find_items(static_cast<SecretService*>(service_), name, true));
    if (!items)
        return std::optional<std::string>();
    // Only the first match is read, even when the search found several.
    return std::optional<std::string>(TRY(secret_text(static_cast<SecretItem*>(items->data))));
}

Status SecretStore::write(const SecretItemName& name, const std::string& secret) {
    const Schema schema = schema_of(name);
    const Attributes attributes = attributes_of(name);
    // The length is passed explicitly, so the secret is not cut at a zero byte.
    Value value(secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
    GError* error = nullptr;
    // An item with the same attributes is replaced, so repeated writes do not pile up duplicates.
    const gboolean stored = secret_service_store_sync(
        static_cast<SecretService*>(service_), schema.get(), attributes.get(),
        SECRET_COLLECTION_DEFAULT, name.label.c_str(), value.get(), nullptr, &error);
    if (!stored)
        return fail(taken_error_text(error));
    return {};
}

Status SecretStore::remove(const SecretItemName& name) {
    // Secrets are not loaded, since deleting needs only the items and their lock state.
    ItemList items = TRY(find_items(static_cast<SecretService*>(service_), name, false));
    // Stops at the first item that is locked or cannot be deleted; those deleted before it stay
    // deleted.
    for (GList* entry = items.get(); entry != nullptr; entry = entry->next) {
        auto* item = static_cast<SecretItem*>(entry->data);
        if (secret_item_get_locked(item))
            return fail("the stored item is locked");
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error))
            return fail(taken_error_text(error));
    }
    return {};
}

}  // namespace platform
