#pragma once

// Shuts the reader in before it touches the file: no inherited descriptors, no sockets, no
// files written, no child processes, bounded processor time and (outside sanitizer builds,
// whose shadow memory needs terabytes of address space) bounded memory.
void ConfineReader();
