/*
 * Resolves the libcurl functions by name on the first call of curl(), runs libcurl's global
 * set-up, and only then lets callers have the table.
 */
#include "support/curl_api.h"

#include "support/runtime_library.h"

namespace {

CurlApi load()
{
    RuntimeLibrary library(QStringLiteral(ORVANE_CURL_LIBRARY));
    // Entries go to the fields of CurlApi by position; add_handle and remove_handle have the same
    // type, so the compiler would accept them swapped. decltype only reads the type from curl.h
    // and needs no linked symbol.
    CurlApi api{
        library.function<decltype(&curl_easy_init)>("curl_easy_init"),
        library.function<decltype(&curl_easy_cleanup)>("curl_easy_cleanup"),
        library.function<decltype(&curl_easy_setopt)>("curl_easy_setopt"),
        library.function<decltype(&curl_easy_getinfo)>("curl_easy_getinfo"),
        library.function<decltype(&curl_easy_pause)>("curl_easy_pause"),
        library.function<decltype(&curl_easy_strerror)>("curl_easy_strerror"),
        library.function<decltype(&curl_multi_init)>("curl_multi_init"),
        library.function<decltype(&curl_multi_cleanup)>("curl_multi_cleanup"),
        library.function<decltype(&curl_multi_setopt)>("curl_multi_setopt"),
        library.function<decltype(&curl_multi_add_handle)>("curl_multi_add_handle"),
        library.function<decltype(&curl_multi_remove_handle)>("curl_multi_remove_handle"),
        library.function<decltype(&curl_multi_socket_action)>("curl_multi_socket_action"),
        library.function<decltype(&curl_multi_info_read)>("curl_multi_info_read"),
        library.function<decltype(&curl_slist_append)>("curl_slist_append"),
        library.function<decltype(&curl_slist_free_all)>("curl_slist_free_all"),
    };
    // A local and not a field: the set-up is part of loading, and callers of the table need not
    // run it.
    const auto globalInit = library.function<decltype(&curl_global_init)>("curl_global_init");
    globalInit(CURL_GLOBAL_DEFAULT);
    return api;
}

} // namespace

const CurlApi &curl()
{
    static const CurlApi api = load();
    return api;
}
