// A "PUBLISH TO WEB" section of any bytes, loaded, saved and loaded again, and filter texts of any
// bytes through the extension reader and the format list.
int placeholder;
