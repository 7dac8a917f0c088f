#pragma once

// The tool's window's own texts, the same whatever toolkit draws it (UTF-8).
namespace tesvira::windowtexts {

inline constexpr const char* kTitle = "Tesvira";
// Its line breaks are the window's: each front end draws the text as it is.
inline constexpr const char* kExplanation =
    "Bu Program, Sisteminizdeki Kovrant Eczane \r\n"
    "Otomasyonu Programınızın, Kamu Ödeme Gruplarındaki\r\n"
    "Stok Kartlarını Düzenlemek İçin Hazırlanmıştır. Kamu Ödeme \r\n"
    "Grubunda Olması Gerekirken Tanımlanmamış Olan Stok \r\n"
    "Kartlarını Otomatik Olarak Kaydederek, Kamu Ödeme \r\n"
    "Gruplarınızın Daha Sağlıklı Olmasını Sağlar. Programdaki \r\n"
    "Tüm Kullanıcılar Çıkarıldıktan Sonra Çalıştırılmalıdır.";
inline constexpr const char* kGroupCaption = "Olmayan Ürünlerin Kaydedileceği Ürün Grubu";
inline constexpr const char* kUpdateButton = "Güncelle";
inline constexpr const char* kPasswordTitle = "SYSDBA Şifresi";

} // namespace tesvira::windowtexts
