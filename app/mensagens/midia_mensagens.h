#pragma once

// The inbox's media on this device, and the files a person attaches.
//
// - The media cache: one file per (channel account, medium) in "midia" inside the messaging
//   folder, named by the first 32 hex digits of SHA-256(account + "|" + media id). A medium
//   saved for the system lies beside its cache file, named as it followed by "--" and the
//   message's file name made safe. Every read and write goes through the fence rooted at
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

// The cache file of a medium (it need not exist).
QString arquivoDaMidia(const QString& contaId, const QString& midiaId);
// Its name alone ("midia/<32 hex>"), relative to the messaging folder.
QString relativoDaMidiaParaTeste(const QString& contaId, const QString& midiaId);

// Writes the medium to the cache; nothing for an empty media id or empty bytes. A failure is
// written to the debug output and swallowed: the cache only saves a download.
QCoro::Task<> guardarMidiaNoAparelho(QString contaId, QString midiaId, QByteArray bytes);
// The cached bytes, or none when missing, refused by the fence or over the cap.
QCoro::Task<std::optional<QByteArray>> lerMidiaDoAparelho(QString contaId, QString midiaId);

// The medium's bytes: from the cache when it holds them, else downloaded by the account's
// messenger in the session and cached.
QCoro::Task<QByteArray> obterMidia(SessaoDeMensagens sessao, ContaMensageiro conta, QString midiaId);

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
