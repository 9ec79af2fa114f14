#pragma once

// How the conversation reads and opens the links of answers: the safe web address of a
// link, downloads, file names the viewer opens, the line a reference points at, the kind
// of a code span, the local file a link names inside the conversation's project, and the
// link actions dialog through which every web address leaves the system.

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QString>
#include <QUrl>
#include <optional>

class QLabel;
class QWidget;

namespace links_da_conversa {

enum class TipoReferenciaDaConversa { arquivo, banco, codigo, pasta };

// The trimmed text parsed as an address with scheme "http" or "https" and a host.
std::optional<QUrl> uriWebSeguraDaConversa(const QString& texto);
// The lower-case extension of the last path segment (before "?" or "#"), or "".
QString _extensaoDe(const QString& texto);
// The destination names a download, or the visible text says so.
bool linkEhDownloadDaConversa(const QString& destino, const QString& visivel);
// Percent-escapes decoded, or the text as written when badly encoded.
QString _decodificarComponenteUriSemFalhar(const QString& texto);
// A file name the viewer can open, taken from the destination or the visible text.
std::optional<QString> nomeVisualizavelDoLink(const QString& destino, const QString& visivel);
// A positive line number found in the visible text, else in the destination.
std::optional<int> linhaDaReferenciaDaConversa(const QString& destino, const QString& visivel);
// What a code span names.
TipoReferenciaDaConversa tipoReferenciaDaConversa(const QString& texto);
// The host in lower case without a leading "www.".
QString hostDoLink(const QUrl& uri);

// The local file a link names inside the project at `raiz` (given only for a conversation
// in code mode whose project lives on this computer). A path that leaves the project
// through a symbolic link is refused, also when the file does not exist yet (its deepest
// existing folder is resolved). None on any file-system failure.
std::optional<QString> _caminhoLocalDoLink(const QString& destino, const std::optional<QString>& raiz);

// Opens a link of a conversation: a local file of its project in the "Abrir com" menu, a
// safe web address without user information through the link actions, anything else is
// refused with "Não consegui abrir este link.".
QCoro::Task<> abrirLinkDaConversa(QWidget* contexto, QString destino, std::optional<QString> raiz,
                                  QString visivel);

// The link actions dialog, then its choice: open in the browser (copied, with a notice,
// when nothing opened) or copy.
QCoro::Task<> mostrarAcoesDoLink(QWidget* contexto, QUrl uri, QString rotulo = {});

} // namespace links_da_conversa

// Shows a web address before it leaves the system; answers "abrir", "copiar" or nothing.
class DialogoDoLink : public QDialog {
    Q_OBJECT
public:
    DialogoDoLink(const QUrl& uri, const QString& rotulo, QWidget* pai = nullptr);
    const QString& escolha() const { return _escolha; }
    QString titulo() const;

private:
    QString _escolha;
    QLabel* _titulo = nullptr;
};
