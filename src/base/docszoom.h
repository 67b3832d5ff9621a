#pragma once

// Zoom percent of the editor page (100 to 200); windows opened from the page scale by it.
int DocsZoom();
void SetDocsZoom(int percent);
