# The build-time settings of the application configuration: identifier, self-update channel and
# the cloud account.
# corvanta_app_build_settings(<target>) gives the target "main/app_build_settings.hpp".
include_guard(GLOBAL)

set(CORVANTA_APP_IDENTIFIER "com.corvanta.assist" CACHE STRING
    "Application identifier; names the per-user data folder. Self-update runs only under com.corvanta.assist.")
set(CORVANTA_UPDATE_ENDPOINTS
    "https://downloads.corvanta.example/print/windows/latest.json;https://corvanta-print.example.net/print/windows/latest.json"
    CACHE STRING "The two update manifest addresses, tried in this order")
# A placeholder channel key whose secret half was never kept: a release build passes the maker's key.
set(CORVANTA_UPDATE_PUBKEY
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNEM3NERGMjBEN0JGRUYwMgpSV1FDNzcvWElOOTBUTUpRYkRXTldoQU1qU3FVREFxNmJBcE1oamhOWkVmaGptNk1DMTIvTEVTTQo="
    CACHE STRING "Base64 of the minisign public key file that update signatures are checked with")
set(CORVANTA_CLOUD_API_HOST "api.corvanta.example" CACHE STRING "Host of the cloud account and events API")
set(CORVANTA_CLOUD_WEB_HOST "app.corvanta.example" CACHE STRING "Host of the web app that signs the user in")
# A placeholder of the issued shape: a release build passes the client id the service issued.
set(CORVANTA_CLOUD_CLIENT_ID "cp_00000000000000000000000000000000" CACHE STRING
    "Public OAuth client id: two lower-case letters, an underscore, 32 lower-case hex digits")
option(CORVANTA_DEVTOOLS "Allow the web inspector in the application window (debugging only)" OFF)

# The values become C++ string literals: refuse anything that could leave one.
if(NOT CORVANTA_APP_IDENTIFIER MATCHES "^[A-Za-z0-9][A-Za-z0-9.-]*$")
    message(FATAL_ERROR "CORVANTA_APP_IDENTIFIER must be letters, digits, dots and hyphens")
endif()
list(LENGTH CORVANTA_UPDATE_ENDPOINTS endpoint_count)
if(NOT endpoint_count EQUAL 2)
    message(FATAL_ERROR "CORVANTA_UPDATE_ENDPOINTS must name two addresses")
endif()
foreach(endpoint ${CORVANTA_UPDATE_ENDPOINTS})
    if(NOT endpoint MATCHES "^https://[A-Za-z0-9.:-]+/[A-Za-z0-9._~/%-]*$")
        message(FATAL_ERROR "Update endpoint is not a plain https address: ${endpoint}")
    endif()
endforeach()
foreach(host ${CORVANTA_CLOUD_API_HOST} ${CORVANTA_CLOUD_WEB_HOST})
    if(NOT host MATCHES "^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$")
        message(FATAL_ERROR "Cloud host is not a plain host name: ${host}")
    endif()
endforeach()
string(LENGTH "${CORVANTA_CLOUD_CLIENT_ID}" client_id_length)
if(NOT client_id_length EQUAL 35 OR NOT CORVANTA_CLOUD_CLIENT_ID MATCHES "^[a-z][a-z]_[0-9a-f]+$")
    message(FATAL_ERROR "CORVANTA_CLOUD_CLIENT_ID must be two lower-case letters, _ and 32 lower-case hex digits")
endif()
if(NOT CORVANTA_UPDATE_PUBKEY MATCHES "^[A-Za-z0-9+/]+=*$")
    message(FATAL_ERROR "CORVANTA_UPDATE_PUBKEY must be Base64")
endif()

function(corvanta_app_build_settings target)
    list(GET CORVANTA_UPDATE_ENDPOINTS 0 CORVANTA_UPDATE_ENDPOINT_1)
    list(GET CORVANTA_UPDATE_ENDPOINTS 1 CORVANTA_UPDATE_ENDPOINT_2)
    if(CORVANTA_DEVTOOLS)
        set(CORVANTA_DEVTOOLS_VALUE true)
    else()
        set(CORVANTA_DEVTOOLS_VALUE false)
    endif()
    set(folder ${PROJECT_BINARY_DIR}/generated)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/app_build_settings.hpp.in
        ${folder}/main/app_build_settings.hpp @ONLY)
    target_include_directories(${target} PRIVATE ${folder})
endfunction()
