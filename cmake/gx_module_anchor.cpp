// Every module's shared library is built from its static library taken whole; this file only gives
// the shared target a source of its own.
