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
// The note file's link of a song's audio link: the file's ".mp3" becomes ".bin"; the folders, the
// host and a query keep theirs ("http://h/mp3.mp3s/a.mp3?v=.mp3" -> "http://h/mp3.mp3s/a.bin?v=.mp3").
// A link whose file does not end in ".mp3" is returned as it is.
std::string NotesLink(const std::string& audioLink);
