// The text an untyped xml value takes: well-formed XML content as SQL Server
// takes it (fragments, top-level text and '' allowed), checked with libxml2.
#pragma once
#include <string>

// `text` as an xml value keeps it, its XML declaration taken off. Throws
// mssx_error 9400-range ("XML parsing: line L, character C, ...") for text
// that is not well-formed, 6359 for a DTD. Entities are never loaded.
std::string mssx_xml_content(const std::string& text);

// Makes libxml2 ready once for the process, with a loader that loads nothing:
// no entity, xs:include or xs:import reaches a file or the network.
void mssx_xml_library_ready();
