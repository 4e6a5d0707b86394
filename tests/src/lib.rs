//! End-to-end tests of the instrument attribute.
