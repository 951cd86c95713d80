#pragma once

#include <curl/curl.h>

// The libcurl functions the HTTP client uses, loaded with libcurl on the first transfer: libcurl
// brings some thirty libraries (TLS, Kerberos, LDAP, compression) that the first window does not
// need. Global initialisation is done by the time the table is handed out.
struct CurlApi
{
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_pause) easy_pause;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_setopt) multi_setopt;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_socket_action) multi_socket_action;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// The table, loading libcurl on the first call; fails with a GeneralException when libcurl cannot
// be loaded (a later call tries again).
const CurlApi &curl();
