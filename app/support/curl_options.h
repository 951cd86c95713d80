#pragma once

#include <curl/curl.h>
#include <type_traits>

// libcurl's option setters take any value after the option, and curl.h checks the value's type
// only when compiled as C. The option's number tells the type libcurl reads (its CURLOPTTYPE_
// range), so these setters check it at compile time: a long for a number, a pointer for an
// object, text or list, curl_off_t for a size, and libcurl's own type for a callback.

// libcurl's type of a callback option's function; an option without one here does not compile.
template <auto option> struct CurlCallback;
template <> struct CurlCallback<CURLOPT_WRITEFUNCTION>
{
    using type = curl_write_callback;
};
template <> struct CurlCallback<CURLOPT_HEADERFUNCTION>
{
    using type = curl_write_callback;
};
template <> struct CurlCallback<CURLMOPT_SOCKETFUNCTION>
{
    using type = curl_socket_callback;
};
template <> struct CurlCallback<CURLMOPT_TIMERFUNCTION>
{
    using type = curl_multi_timer_callback;
};

template <auto option, typename Value> constexpr void checkCurlOptionType()
{
    constexpr int kind = int(option) / 10000 * 10000;
    if constexpr (kind == CURLOPTTYPE_LONG)
        static_assert(std::is_same_v<Value, long>, "libcurl reads this option as a long");
    else if constexpr (kind == CURLOPTTYPE_OBJECTPOINT)
        static_assert(std::is_pointer_v<Value> && !std::is_function_v<std::remove_pointer_t<Value>>,
                      "libcurl reads this option as a pointer to data");
    else if constexpr (kind == CURLOPTTYPE_FUNCTIONPOINT)
        static_assert(std::is_same_v<Value, typename CurlCallback<option>::type>,
                      "libcurl calls this option with its own callback type");
    else if constexpr (kind == CURLOPTTYPE_OFF_T)
        static_assert(std::is_same_v<Value, curl_off_t>, "libcurl reads this option as curl_off_t");
    else
        static_assert(kind == CURLOPTTYPE_LONG, "an option kind these setters do not take");
}

// curl_easy_setopt with the value's type checked.
template <CURLoption option, typename Value> CURLcode setCurlOption(CURL *easy, Value value)
{
    checkCurlOptionType<option, Value>();
    return curl_easy_setopt(easy, option, value);
}

// curl_multi_setopt with the value's type checked.
template <CURLMoption option, typename Value>
CURLMcode setCurlMultiOption(CURLM *multi, Value value)
{
    checkCurlOptionType<option, Value>();
    return curl_multi_setopt(multi, option, value);
}
