// The two seed design files the V7 writer starts from, made from their element tables: the
// design-file header with its units and views, the control records and empty application records,
// and the end-of-design word. The module carries them as the RCDATA "IDR_RCDATA_2D" and
// "IDR_RCDATA_3D"; a test checks that they are what this code makes.
#pragma once

class CIsffOutStream;

// Writes the whole seed (2D when is3D is 0) into the stream, end-of-design word included.
void WriteSeedDesignFile(CIsffOutStream& out, int is3D);
