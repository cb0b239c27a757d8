// The shared cases of the OCI face run on each of its backends.
#include "tests/platform/oci/oci_fixture.h"

using namespace oci_test;

INSTANTIATE_TEST_SUITE_P(Backends, OciFace, ::testing::Values(oci_backend::embedded, oci_backend::client_library),
                         backend_name);
