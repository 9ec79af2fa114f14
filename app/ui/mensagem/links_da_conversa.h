#pragma once

// How the conversation reads and opens the links of answers: the safe web address of a
// link, downloads, file names the viewer opens, the line a reference points at, the kind
// of a code span, the local file a link names inside the conversation's project, and the
// link actions dialog through which every web address leaves the system.

#include "ui/mensagem/texto_rico.h"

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
QString extensaoDeParaTeste(const QString& texto);
// The destination names a download, or the visible text says so.
bool linkEhDownloadDaConversa(const QString& destino, const QString& visivel);
// Percent-escapes decoded, or the text as written when badly encoded.
QString decodificarComponenteUriSemFalharParaTeste(const QString& texto);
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
std::optional<QString> caminhoLocalDoLinkParaTeste(const QString& destino,
                                                   const std::optional<QString>& raiz);

// Opens a link of a conversation: a local file of its project in the "Abrir com" menu, a
// safe web address without user information through the link actions, anything else is
// refused with "Não consegui abrir este link.".
QCoro::Task<> abrirLinkDaConversa(QWidget* contexto, QString destino, std::optional<QString> raiz,
                                  QString visivel);

// The link actions dialog, then its choice: open in the browser (copied, with a notice,
// when nothing opened) or copy.
QCoro::Task<> mostrarAcoesDoLink(QWidget* contexto, QUrl uri, QString rotulo = {});

} // namespace links_da_conversa

// The compact link of an answer, drawn in the running text in a box of its own width: the
// accent-coloured text underlined under the pointer, or a tag with a light box; a download
// glyph for a download, a document glyph for a file the viewer opens. A bare address
// wraps whole; any other text keeps to one line, cut with an ellipsis. Opening is the
// renderer's link activation, not this piece's.
class LinkDaConversa : public PecaEmLinha {
public:
    LinkDaConversa(const QString& rotulo, const QString& destino, bool emEtiqueta);

    QSizeF tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const override;
    void desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte, bool passando) const override;
    QString texto() const override { return _mostrado; }
    // The destination, for a link without a web address (a web address shows its page).
    QString dica() const override;

    const QString& mostrado() const { return _mostrado; }
    bool enderecoCru() const { return _cru; }
    const std::optional<QUrl>& web() const { return _web; }
    // "baixar", "documento" or "" (no glyph).
    const QString& icone() const { return _icone; }
    bool emEtiqueta() const { return _etiqueta; }
    // The box's widest: code points × 8.2, plus 18 with a glyph, plus 16 for a tag or 2
    // otherwise; at least 24 and at most the window width less 40 (kept within 80 … 720).
    // A text that needs less keeps its own width; a bare address wider than this wraps.
    static int larguraDaCaixa(const QString& mostrado, bool comIcone, bool emEtiqueta, int larguraDaJanela);
    // The surrounding font at weight 500 and at most 14.5 px.
    static QFont fonteDoLink(const QFont& envolvente);
    // The lines the text shows in the box's width.
    QStringList linhas(const QFont& envolvente, qreal larguraDaCaixa) const;

private:
    QString _destino;
    QString _mostrado;
    bool _cru = false;
    bool _etiqueta = false;
    std::optional<QUrl> _web;
    QString _icone;
};

// A link to a file of the project, drawn as a chip: the file type's icon in its colour,
// the name (with ":" and the line when given) and the folder it sits in.
class ChipArquivoDaConversa : public PecaEmLinha {
public:
    ChipArquivoDaConversa(const QString& caminho, std::optional<int> linha);

    QSizeF tamanho(const QFont& fonte, qreal largura, int larguraDaJanela) const override;
    void desenhar(QPainter& p, const QRectF& caixa, const QFont& fonte, bool passando) const override;
    QString texto() const override { return _titulo; }
    // The path, with ":" and the line when given.
    QString dica() const override;
    bool centrada() const override { return true; }

    const QString& titulo() const { return _titulo; }
    const QString& pasta() const { return _pasta; }
    const QString& nome() const { return _nome; }

private:
    QString _caminho;
    std::optional<int> _linha;
    QString _nome;
    QString _titulo;
    QString _pasta;
};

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
