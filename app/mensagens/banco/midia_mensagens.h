#pragma once

// The inbox's media on this device, and the files a person attaches.
//
// - The media cache: one file per (channel account, medium) in the channel account's own folder
//   of "midia" inside the messaging folder (named by the first 24 hex digits of SHA-256 of
//   "lumora-mensagens-midia|" + account), the file named by the first 32 hex digits of
//   SHA-256(account + "|" + media id). A cached file is sealed as the store's columns are, with
//   a key derived from the store's (BancoMensagens::chaveDaMidia), bound to its own name: the
//   disk never holds the medium in clear, and a file moved under another name does not open.
//   The cache holds at most kTetoDoCache bytes: past it the oldest files go. A channel account
//   removed from the store takes its folder with it. A medium saved for the system (to open it
//   in another program) lies beside its cache file in clear, named as it followed by "--" and
//   the message's file name made safe. Every read and write goes through the fence rooted at
//   the messaging folder, off the interface thread: a link planted in the cache that leads
//   out, a FIFO or a file over the medium's cap is never read nor written through.
// - An attachment the person picked: a regular file of 1 byte to 16 MiB, read whole and
//   bounded off the interface thread (a FIFO or a device never hangs the send).

#include "mensagens/conta_mensageiro.h"
#include "mensagens/mensageiros.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

namespace midia_mensagens {

inline constexpr qint64 kTetoDoCache = 512LL * 1024 * 1024;
// Test-only: another ceiling for the cache (none restores kTetoDoCache).
void definirTetoDoCacheParaTeste(std::optional<qint64> teto);

// The cache file of a medium (it need not exist).
QString arquivoDaMidia(const QString& contaId, const QString& midiaId);
// Its name alone ("midia/<24 hex>/<32 hex>"), relative to the messaging folder.
QString relativoDaMidiaParaTeste(const QString& contaId, const QString& midiaId);

// Writes the medium to the cache, sealed with `chave` (the store's media key), then trims the
// cache to its ceiling; nothing for an empty media id, empty bytes or no key. A failure is
// written to the debug output and swallowed: the cache only saves a download.
QCoro::Task<> guardarMidiaNoAparelho(QByteArray chave, QString contaId, QString midiaId, QByteArray bytes);
// The cached bytes, or none when missing, refused by the fence, over the cap or not opening with
// `chave` (another store's, or damaged).
QCoro::Task<std::optional<QByteArray>> lerMidiaDoAparelho(QByteArray chave, QString contaId, QString midiaId);
// Removes the channel account's folder of media, whatever it holds (never following a link).
QCoro::Task<> apagarMidiasDaConta(QString contaId);

// The medium's bytes: from the cache when it holds them, else downloaded by the account's
// messenger in the session and cached (`chave` empty: no store, no cache).
QCoro::Task<QByteArray> obterMidia(SessaoDeMensagens sessao, QByteArray chave, ContaMensageiro conta,
                                   QString midiaId);

// The message's file name made safe to be one name in a folder: its last path component
// ("\\" read as "/"), control characters and < > : " / \ | ? * as "_", trimmed; "", "." and
// ".." become "arquivo." + an extension from the MIME type; at most 128 UTF-8 bytes, cut from
// the front so the extension stays.
QString nomeSeguro(const QString& nome, const QString& mime);

// The medium written beside its cache file under its safe name (unless a file is already
// there); the path of that file. Fails with "Não foi possível salvar" when it cannot be written.
QCoro::Task<QString> arquivoParaSistema(QString contaId, QString midiaId, QString nome, QString mime,
                                        QByteArray bytes);

// The file at `caminho` as an attachment: its bytes, its name (the last component, shown as
// plain text by whoever shows it) and its MIME type from the name and the first bytes. Fails
// with a state error whose text is for people: an empty file, one over 16 MiB, a FIFO or
// device, or one that cannot be read.
QCoro::Task<Mensageiro::Anexo> lerAnexo(QString caminho);

} // namespace midia_mensagens
