// COwnerMenu: item images from toolbar-style bitmap resources and the shared image cache.
#include "OwnerMenu.h"

#include "WinApp.h"

#include <cstring>

namespace {

// Numeric resource type that FindToolbarImage passes to FindIn when it looks up a toolbar
// resource.
const WORD kToolbarResource = 241;  // RT_TOOLBAR

// The module holding resource id of a type: the resource module first, then the program.
HRSRC FindIn(UINT id, const char* type, HINSTANCE& module)
{
    // The module that MFC currently loads resources from is searched first. If that search fails,
    // module is overwritten with the executable's handle. The caller therefore gets back the
    // module that matches the returned resource, or the executable's handle with nullptr when both
    // searches fail.
    module = AfxGetResourceHandle();
    HRSRC resource = ::FindResourceA(module, MAKEINTRESOURCEA(id), type);
    if (!resource) {
        module = ::GetModuleHandleA(nullptr);
        resource = ::FindResourceA(module, MAKEINTRESOURCEA(id), type);
    }
    return resource;
}

// A memory context holding a bitmap for reading and writing pixels.
class SelectedBitmap {
public:
    // A memory context created for the screen, with the bitmap selected into it so that GetPixel
    // and SetPixelV act on the bitmap. A bitmap can be selected into only one context at a time,
    // so callers must first take it out of any other context.
    explicit SelectedBitmap(HBITMAP bitmap) : dc_(::CreateCompatibleDC(nullptr))
    {
        BITMAP info = {};
        ::GetObjectW(bitmap, sizeof info, &info);
        width_ = info.bmWidth;
        height_ = info.bmHeight;
        // The context's previous bitmap is kept so the destructor can select it back before
        // deleting the context.
        old_ = ::SelectObject(dc_, bitmap);
    }
    ~SelectedBitmap()
    {
        ::SelectObject(dc_, old_);
        ::DeleteDC(dc_);
    }
    // Copies are deleted because two copies would each restore and delete the same context.
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;

    // The button-face colour as this bitmap's format stores it.
    COLORREF FaceSample() const
    {
        // A scratch bitmap compatible with the selected bitmap is filled with COLOR_BTNFACE, and
        // pixel (1, 1) is read back. The result is the face colour after the same conversion the
        // bitmap's format applies, so it compares equal to face pixels already in the bitmap. Each
        // side is at least 2 pixels so that (1, 1) exists.
        HDC dc = ::CreateCompatibleDC(dc_);
        HBITMAP sample = ::CreateCompatibleBitmap(dc_, width_ > 2 ? width_ : 2, height_ > 2 ? height_ : 2);
        HGDIOBJ old = ::SelectObject(dc, sample);
        RECT all = {0, 0, width_ > 2 ? width_ : 2, height_ > 2 ? height_ : 2};
        HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        ::FillRect(dc, &all, face);
        COLORREF c = ::GetPixel(dc, 1, 1);
        ::SelectObject(dc, old);
        ::DeleteObject(face);
        ::DeleteObject(sample);
        ::DeleteDC(dc);
        return c;
    }

    template <class F>
    void Recolour(F change)
    {
        // The face colour is sampled once. Every other pixel is passed to change and written back,
        // one GetPixel and one SetPixelV call per pixel. Face pixels stay as they are, so they
        // remain transparent when the result is later added masked on the button face.
        COLORREF face = FaceSample();
        for (int y = 0; y < height_; ++y)
            for (int x = 0; x < width_; ++x) {
                COLORREF c = ::GetPixel(dc_, x, y);
                if (c != face)
                    ::SetPixelV(dc_, x, y, change(c));
            }
    }

private:
    HDC dc_;
    HGDIOBJ old_;
    // These stay 0 if GetObjectW fails, and Recolour then touches no pixel.
    int width_ = 0, height_ = 0;
};

}  // namespace

// A non-zero biClrUsed wins, so {8 bits, 20 used} gives 20. Otherwise 1, 4 and 8 bits give 2, 16
// and 256 entries. Any other depth, such as 24, gives 0.
int COwnerMenu::DibColorCount(const BITMAPINFOHEADER& header)
{
    if (header.biClrUsed != 0)
        return int(header.biClrUsed);
    switch (header.biBitCount) {
    case 1:
        return 2;
    case 4:
        return 16;
    case 8:
        return 256;
    }
    return 0;
}

// Only a 16-colour bitmap goes to AfxLoadSysColorBitmap. Any other colour count, a missing
// resource or a resource shorter than a header gives nullptr, so AddBitmapToList falls back to
// LoadBitmapA.
HBITMAP COwnerMenu::LoadSysColorBitmap16(UINT id)
{
    HINSTANCE module;
    HRSRC resource = FindIn(id, MAKEINTRESOURCEA(2), module);  // RT_BITMAP
    HGLOBAL global = resource ? ::LoadResource(module, resource) : nullptr;
    const void* data = global ? ::LockResource(global) : nullptr;
    // The size check keeps the memcpy of the header inside the resource data.
    if (!data || ::SizeofResource(module, resource) < sizeof(BITMAPINFOHEADER))
        return nullptr;
    BITMAPINFOHEADER header;
    std::memcpy(&header, data, sizeof header);
    if (DibColorCount(header) != 16)
        return nullptr;
    return AfxLoadSysColorBitmap(module, resource);
}

// The data starts with four WORDs: the first must be 1 and the fourth is the button count. Then
// come that many 2-byte commands from offset 8. For commands 101, 0, 102, 103, the lookup gives
// 101 image 0, 102 image 1 and 103 image 2. TRUE is returned whenever the command is found, but
// number is written only for images above 0, so for image 0 the caller's value stays unchanged.
BOOL COwnerMenu::FindToolbarImage(UINT_PTR id, UINT toolbar, int& number)
{
    // The toolbar resource lists the buttons' commands (0 for a separator); the buttons take the bitmap's
    // images in order, separators taking none.
    HINSTANCE module;
    HRSRC resource = FindIn(toolbar, MAKEINTRESOURCEA(kToolbarResource), module);
    HGLOBAL global = resource ? ::LoadResource(module, resource) : nullptr;
    const BYTE* data = global ? static_cast<const BYTE*>(::LockResource(global)) : nullptr;
    DWORD size = data ? ::SizeofResource(module, resource) : 0;
    // Id 0 is rejected so that it can never match a separator entry.
    if (size < 8 || id == 0)
        return FALSE;
    WORD header[4];
    std::memcpy(header, data, sizeof header);
    DWORD count = header[3];
    // count is at most 65535, so 8 + count * 2 cannot overflow before it is compared with the
    // resource size.
    if (header[0] != 1 || 8 + count * 2 > size)
        return FALSE;
    int image = 0;
    for (DWORD i = 0; i < count; ++i) {
        WORD command;
        std::memcpy(&command, data + 8 + i * 2, 2);
        if (command == id) {
            if (image > 0)
                number = image;
            return TRUE;
        }
        if (command != 0)
            ++image;
    }
    return FALSE;
}

// With IconHandles set, bitmap is an HICON and is appended as one image. Otherwise bitmap is a
// bitmap resource id: a 16-colour bitmap is loaded with system colours, and any other bitmap is
// loaded plainly and added with MaskColour() as the transparent colour. FALSE is returned only
// when nothing could be added.
BOOL COwnerMenu::AddBitmapToList(HIMAGELIST list, UINT_PTR bitmap)
{
    if (IconHandles) {
        if (ImageList_ReplaceIcon(list, -1, reinterpret_cast<HICON>(bitmap)) < 0)
            return FALSE;
    } else {
        HBITMAP loaded = LoadSysColorBitmap16(UINT(bitmap));
        if (!loaded)
            loaded = ::LoadBitmapA(AfxGetResourceHandle(), MAKEINTRESOURCEA(bitmap));
        if (!loaded)
            return FALSE;
        bool added = ImageList_AddMasked(list, loaded, MaskColour()) >= 0;
        ::DeleteObject(loaded);
        if (!added)
            return FALSE;
    }

    // In the raised XP style, a washed-out copy and a shadow copy of list image 0 are appended,
    // each masked on the button face that IconToBitmap paints behind the image. Failures here
    // still return TRUE.
    if (ActiveDrawStyle() == DRAW_STYLE_XP && XpRaisedImages) {
        HWND window = MainWindowOrDesktop();
        HDC dc = ::GetDC(window);
        HBITMAP washed = nullptr, shadow = nullptr;
        if (IconToBitmap(dc, list, 0, washed)) {
            WashOutBitmap(washed);
            ImageList_AddMasked(list, washed, ::GetSysColor(COLOR_BTNFACE));
            ::DeleteObject(washed);
        }
        if (IconToBitmap(dc, list, 0, shadow)) {
            ShadowBitmap(shadow);
            ImageList_AddMasked(list, shadow, ::GetSysColor(COLOR_BTNFACE));
            ::DeleteObject(shadow);
        }
        ::ReleaseDC(window, dc);
    }
    return TRUE;
}

// A linear search that returns the first match. For an XP triple, the first match is the plain
// image, because it is pushed first.
int COwnerMenu::FindSharedImage(UINT_PTR id)
{
    for (size_t i = 0; i < SharedImageIds.size(); ++i)
        if (SharedImageIds[i] == id)
            return int(i);
    return -1;
}

// For example, with 3 ids, index 0 checks entries 1 and 2, while index 1 is rejected because 1 + 2
// >= 3.
BOOL COwnerMenu::HasSharedImageTriple(int index)
{
    if (index < 0 || size_t(index) + 2 >= SharedImageIds.size())
        return FALSE;
    return SharedImageIds[index + 1] == SharedImageIds[index] && SharedImageIds[index + 2] == SharedImageIds[index];
}

// The image list is created on first use. When it cannot be created, or the image cannot be
// fetched, -1 is returned and the ids stay unchanged. A new id appends the image, plus up to two
// copies in the raised XP style. A known id is replaced in place, and the result is the index of
// its plain image.
int COwnerMenu::AddToSharedImages(HIMAGELIST list, int index, UINT_PTR id)
{
    if (!SharedImages)
        SharedImages = MakeImageList();
    HICON icon = SharedImages ? ImageList_GetIcon(list, index, 0) : nullptr;
    if (!icon)
        return -1;

    // Both copies are made from the same list image before the cache is touched, and are freed at
    // the end on every path.
    HBITMAP washed = nullptr, shadow = nullptr;
    bool raised = ActiveDrawStyle() == DRAW_STYLE_XP && XpRaisedImages;
    if (raised) {
        HWND window = MainWindowOrDesktop();
        HDC dc = ::GetDC(window);
        if (IconToBitmap(dc, list, index, washed))
            WashOutBitmap(washed);
        if (IconToBitmap(dc, list, index, shadow))
            ShadowBitmap(shadow);
        ::ReleaseDC(window, dc);
    }
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);

    int result = -1;
    int slot = FindSharedImage(id);
    if (slot < 0) {
        // The ids grow only with images actually added, so the two arrays stay the same length.
        result = ImageList_ReplaceIcon(SharedImages, -1, icon);
        if (result >= 0) {
            SharedImageIds.push_back(id);
            if (raised && washed && ImageList_AddMasked(SharedImages, washed, face) >= 0)
                SharedImageIds.push_back(id);
            if (raised && shadow && ImageList_AddMasked(SharedImages, shadow, face) >= 0)
                SharedImageIds.push_back(id);
        }
    } else {
        ImageList_ReplaceIcon(SharedImages, slot, icon);
        // The neighbouring slots are overwritten only when they hold copies of this same id. A
        // slot cached in the bevel style holds a single image, and its neighbours belong to other
        // commands.
        if (raised && washed && shadow && HasSharedImageTriple(slot)) {
            // ImageList_ReplaceIcon takes icons, so the two bitmaps are masked into a temporary
            // list and fetched back from it as icons.
            HIMAGELIST copies = MakeImageList();
            if (copies) {
                ImageList_AddMasked(copies, washed, face);
                ImageList_AddMasked(copies, shadow, face);
                for (int i = 0; i < 2; ++i) {
                    if (HICON copy = ImageList_GetIcon(copies, i, 0)) {
                        ImageList_ReplaceIcon(SharedImages, slot + 1 + i, copy);
                        ::DestroyIcon(copy);
                    }
                }
                ImageList_Destroy(copies);
            }
        }
        result = slot;
    }
    ::DestroyIcon(icon);
    if (washed)
        ::DeleteObject(washed);
    if (shadow)
        ::DeleteObject(shadow);
    return result;
}

// The image is drawn onto an IconWidth by IconHeight bitmap prefilled with the button face.
// Transparent parts therefore become the colour that Recolour skips and the later masking removes.
// The bitmap is selected out again before return, so the caller can select it elsewhere and must
// delete it.
BOOL COwnerMenu::IconToBitmap(HDC dc, HIMAGELIST list, int index, HBITMAP& bitmap)
{
    bitmap = nullptr;
    HICON icon = list ? ImageList_GetIcon(list, index, 0) : nullptr;
    if (!icon)
        return FALSE;
    HDC memory = ::CreateCompatibleDC(dc);
    bitmap = ::CreateCompatibleBitmap(dc, IconWidth, IconHeight);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    RECT all = {0, 0, IconWidth, IconHeight};
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(memory, &all, face);
    ::DrawIconEx(memory, 0, 0, icon, IconWidth, IconHeight, 0, nullptr, DI_NORMAL);
    ::SelectObject(memory, old);
    ::DeleteObject(face);
    ::DeleteDC(memory);
    ::DestroyIcon(icon);
    return bitmap != nullptr;
}

void COwnerMenu::WashOutBitmap(HBITMAP bitmap)
{
    // Each non-face pixel is passed through BlendTowardWhite with 0.3.
    SelectedBitmap(bitmap).Recolour([](COLORREF c) { return BlendTowardWhite(c, 0.3); });
}

void COwnerMenu::ShadowBitmap(HBITMAP bitmap)
{
    COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    // Without the XP theme, the shadow colour is first passed through BlendTowardWhite with 0.49.
    // Every non-face pixel then takes that single colour.
    if (!IsXpThemed())
        shadow = BlendTowardWhite(shadow, 0.49);
    SelectedBitmap(bitmap).Recolour([shadow](COLORREF) { return shadow; });
}
