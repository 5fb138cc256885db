#pragma once
// Where the shipped song table's songs are fetched from. The table's links name one server; a
// catalog served elsewhere (nginx, a CDN, a folder) needs no edit of the table: with a catalog URL
// set, a link keeps its path and takes the catalog URL in place of its scheme and host.
//
//   link   http://127.0.0.1:8765/NeonDrift.mp3
//   URL    https://cdn.example/tiltrun         ->  https://cdn.example/tiltrun/NeonDrift.mp3
//   URL    file:///srv/catalog                 ->  file:///srv/catalog/NeonDrift.mp3
//
// Set from `--catalog-url URL` or the environment's TILTRUN_CATALOG_URL (the option wins).
#include <string>

// Sets the catalog URL (http://, https:// or file://; empty: the links as written). False, with
// `error` saying why, for anything else; the setting is then unchanged.
bool SetCatalogUrl(const std::string& url, std::string* error = nullptr);
const std::string& CatalogUrl();
// The link a download uses: `link` itself without a catalog URL, or a link that is not a web link.
std::string CatalogLink(const std::string& link);
