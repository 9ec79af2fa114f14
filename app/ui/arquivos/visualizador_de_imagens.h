#pragma once

// Media sources and the image viewer. A media source is one text naming an image or a file:
// a local path, a "file://" URI, an inline "data:" URI, a web link, or an account-server path
// only the signed-in account may fetch. Everything here is bound to the media session: work
// started for one account, provider or server never completes, shows or leaves a file for
// another. The viewer is a full-window layer showing a row of images one at a time.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QFrame>
#include <QHash>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class Provedores;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class SessaoDaConta;
class ImagemCompartilhada;

namespace visualizador_de_imagens {

// A failure of turning a source into a file: "arquivo ausente", "acesso indisponível",
// "HTTP <status>", "sessão da mídia encerrada", the time-out, or, for a web source, the
// refusal of its address or another failure of the fetch (for an image, the screen's sentence).
class FalhaDaFonte : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The six values of the media session joined by "|": the local-account generation, the
// signed-in account's id, the sync provider's id and base URL, the house provider's id and
// base URL ("null" for each one absent).
QString _sessaoDaMidia(const SessaoDaConta& sessao, const Provedores& provedores,
                       const Store& loja = servicos::store());
// The source parses as a URI whose fragment, lower-cased, is "lumora-sensitive".
bool fonteMarcadaComoSensivelParaTeste(const QString& fonte);
// The source without its fragment when it carries that mark; else unchanged.
QString fonteSemMarcaSensivelParaTeste(const QString& fonte);
// A shared-room attachment or a private media route of the account.
bool fonteAutenticadaParaTeste(const QString& fonte);
// The bytes of an authenticated source, or none on any refusal, failure or time-out: a
// shared-room attachment through the team client's download (its bytes checked against
// the reference), a private media route through the account's own download; both with the
// account's credentials.
QCoro::Task<std::optional<QByteArray>> _baixarAutenticada(QString fonte);
// An http or https link.
bool fonteRemota(const QString& fonte);
// ".ext" of `nome`, else of the source's path, else from the MIME type (".png", ".webp",
// ".gif", else ".jpg"); only extensions of 1 to 12 characters a-z, 0-9 count.
QString extensaoParaTeste(const QString& fonte, const QString& mime,
                          const std::optional<QString>& nome = std::nullopt);
// The base name of the trimmed `nome` when not blank; else "lumora-<ms>" and the source's
// extension.
QString nomeSugerido(const QString& fonte, const QString& mime, const std::optional<QString>& nome);

// A local file for a source: a local path or file URI is the file itself; anything else is
// written to "lumora-arquivo-<µs><ext>" in the temporary folder. Web sources come through
// baixarDaWeb only (images as they are drawn, other files up to kMaiorArquivoDaWeb). `sessao` gives the media
// session key, taken first and compared after each wait (none: no session to keep).
// Throws FalhaDaFonte.
// (Coroutines here take no default arguments: the plain wrappers below supply them.)
QCoro::Task<QString> arquivoDaFonteNaSessao(QString fonte, QString mime, std::optional<QString> nome,
                                            std::function<QString()> sessao);
inline QCoro::Task<QString> arquivoDaFonte(QString fonte, QString mime,
                                           std::optional<QString> nome = std::nullopt,
                                           std::function<QString()> sessao = {}) {
    return arquivoDaFonteNaSessao(std::move(fonte), std::move(mime), std::move(nome), std::move(sessao));
}

// Asks where to save (suggesting nomeSugerido) and copies the file of `origem` there; the
// top notice tells "Arquivo salvo: <path>" or "Não consegui salvar o arquivo". A cancelled
// dialog does nothing; a session that changed ends it silently. True when a copy was made.
QCoro::Task<bool> baixarArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                        std::function<QString()> sessao);
inline QCoro::Task<bool> baixarArquivo(QWidget* contexto, QString origem, QString mime, QString nome,
                                       std::function<QString()> sessao = {}) {
    return baixarArquivoNaSessao(contexto, std::move(origem), std::move(mime), std::move(nome),
                                 std::move(sessao));
}
// The source made a local file, then the same save flow; a source that cannot be had tells
// "Não consegui compartilhar o arquivo".
QCoro::Task<bool> compartilharArquivoNaSessao(QWidget* contexto, QString origem, QString mime, QString nome,
                                              std::function<QString()> sessao);
inline QCoro::Task<bool> compartilharArquivo(QWidget* contexto, QString origem, QString mime, QString nome,
                                             std::function<QString()> sessao = {}) {
    return compartilharArquivoNaSessao(contexto, std::move(origem), std::move(mime), std::move(nome),
                                       std::move(sessao));
}

// What abrirImagem shows besides the sources; lists are read by index.
struct OpcoesDoVisualizador {
    QString mime = QStringLiteral("image/jpeg");
    // One flag per source; none: no source is sensitive.
    std::optional<QList<bool>> sensiveis;
    QSet<int> reveladas;
    std::optional<QStringList> legendas;
    std::optional<QStringList> origens;
    std::optional<QStringList> arquivos;
    std::optional<QStringList> mimes;
};

// Lays the viewer over the window of `contexto` (a black layer at 87 %) on `fontes` at
// `inicio`; completes when it closes.
QCoro::Task<> abrirImagemCom(QWidget* contexto, QStringList fontes, int inicio, OpcoesDoVisualizador opcoes,
                             const SessaoDaConta& sessao, const Provedores& provedores);
inline QCoro::Task<> abrirImagem(QWidget* contexto, QStringList fontes, int inicio,
                                 OpcoesDoVisualizador opcoes = {},
                                 const SessaoDaConta& sessao = servicos::sessaoDaConta(),
                                 const Provedores& provedores = servicos::provedores()) {
    return abrirImagemCom(contexto, std::move(fontes), inicio, std::move(opcoes), sessao, provedores);
}

// The picture of a source that is on this computer or inline (a local path, a file URI,
// a data URI); none for others or when it does not decode.
std::optional<QImage> imagemLocalDaFonte(const QString& fonte);

// A file from the web. Fetched only from an https link to a public address the app checks
// itself (no user information, port 443, each resolved address public, the socket pinned to
// it), with no cookie, token or any other credential, no redirect left unchecked (at most 3,
// each checked as the first), 20 s in all and at most `maiorCorpo` bytes (of an image type
// with `soImagens`). The one way the viewers fetch anything from an outside address.
struct ArquivoDaWeb {
    enum class Fim {
        recebido, // a 200 within the bounds: `corpo`
        status,   // another status (outside 300..399): `status`, no body
        recusado, // the address or a redirect's target is not allowed; maybe no connection
        esgotado, // 20 s went by
        falhou,   // anything else: a failed connection, a body over the bound, another type
    };
    Fim fim = Fim::falhou;
    int status = 0;
    QByteArray tipo; // lower-case, without parameters
    QByteArray corpo;
};
inline constexpr qint64 kMaiorArquivoDaWeb = 33'554'432;
QCoro::Task<ArquivoDaWeb> baixarDaWeb(QString fonte, qint64 maiorCorpo, bool soImagens);

// A web image for the screen, fetched as baixarDaWeb does with `soImagens`, and decoded.
// `erro` is a plain sentence, already translated, for the screen.
struct ImagemDaWeb {
    std::optional<QImage> imagem;
    QString erro;
    QByteArray bytes; // as received, with the picture
};
inline constexpr qint64 kMaiorImagemDaWeb = 20 * 1024 * 1024;
QCoro::Task<ImagemDaWeb> baixarImagemDaWeb(QString fonte, qint64 maiorCorpo);
// The same, kept for the session key `chave` (a few dozen megabytes of pictures at most), so
// paging back or a second card of the same link does not fetch again.
QCoro::Task<ImagemDaWeb> imagemDaWeb(QString fonte, QString chave, qint64 maiorCorpo = kMaiorImagemDaWeb);
// What imagemDaWeb kept for that key and source, or none.
std::optional<QImage> imagemDaWebGuardada(const QString& fonte, const QString& chave);
// Test-only: forget every kept picture.
void esquecerImagensDaWebParaTeste();
// Keeps a web image (fetched as imagemDaWeb does, without its mark) in this computer's private
// area ("imagens-privadas" under Application Support, 0600, named by the SHA-256 of its bytes);
// true when it was written.
QCoro::Task<bool> salvarNaAreaPrivada(QString fonte);
// That area.
QString pastaPrivadaParaTeste();

// A round white icon button for the dark layer the viewers draw over the page; a disabled
// one (the first or last arrow) is drawn dim.
QToolButton* botaoSobreOEscuro(const QString& icone, const QString& dica, const QString& nome);

// Test-only: how many decoded pictures of authenticated sources are kept in memory.
int imagensAutenticadasNaMemoriaParaTeste();

} // namespace visualizador_de_imagens

// The picture of an authenticated source (a shared-room attachment or a private medium of the
// account) for a screen. It takes the media session key when it starts loading and keeps a
// download's bytes only when that key and its source are still the ones it asked for. On
// every change of the session, and when it is given another source, it forgets the bytes,
// evicts their decoded picture from the pictures kept in memory and loads again, so one
// account's private picture never stays decoded after its session, nor shows for another.
// Its end forgets them too.
class ImagemCompartilhada : public QObject {
    Q_OBJECT
public:
    enum class Estado { carregando, pronta, falhou };
    // `largura`: the width to decode to (none: the picture's own).
    ImagemCompartilhada(QString fonte, std::optional<int> largura, const SessaoDaConta& sessao,
                        const Provedores& provedores, QObject* pai = nullptr);
    ~ImagemCompartilhada() override;

    const QString& fonte() const { return _fonte; }
    void definirFonte(QString fonte);
    Estado estado() const { return _estado; }
    bool temBytes() const { return _bytes.has_value(); }
    // The decoded picture while ready (decoded again from the bytes when it was let go).
    std::optional<QImage> imagem() const;
    // Loads again when the media session is no longer the one taken.
    void conferirSessao();
    // Downloads this element started that have not come back yet (discarded ones included).
    int downloadsEmCurso() const { return *_emCurso; }

Q_SIGNALS:
    void mudou();

private:
    QString _chaveDaImagem() const;
    void _carregar();
    void _descartar();

    QString _fonte;
    std::optional<int> _largura;
    const SessaoDaConta& _sessao;
    const Provedores& _provedores;
    QString _chave;
    Estado _estado = Estado::carregando;
    std::optional<QByteArray> _bytes;
    quint64 _pedido = 0;
    std::shared_ptr<int> _emCurso = std::make_shared<int>(0);
};

// The image viewer: pages of images, zoom, blurred sensitive entries until revealed,
// download, copy, the file behind an entry and its origin link.
class VisualizadorDeImagens : public QWidget {
    Q_OBJECT
public:
    VisualizadorDeImagens(QStringList fontes, int inicio,
                          visualizador_de_imagens::OpcoesDoVisualizador opcoes, const SessaoDaConta& sessao,
                          const Provedores& provedores, QWidget* pai = nullptr);
    ~VisualizadorDeImagens() override;

    int atual() const { return _atual; }
    double escala() const { return _escala; }
    bool fechado() const { return _fechado; }
    int total() const { return int(_fontes.size()); }
    // Sensitive (flagged) and not revealed.
    bool protegida(int indice) const;
    bool sinalizadaSensivel(int indice) const;

    // Moves by `d` within the entries (no wrap-around); the zoom goes back to 1.
    void mover(int d);
    // Zoom by `fator`, held to 1..5.
    void ampliar(double fator);
    void revelar(int indice);
    void copiar();
    void baixar();
    void abrirArquivo();
    void abrirOrigem();
    // A changed media session closes the viewer for good.
    void conferirSessao();
    void fechar();

Q_SIGNALS:
    void fechou();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _em(const std::optional<QStringList>& lista, const QString& fallback) const;
    QString _mimeAtual() const;
    void _montar();
    void _mostrarPagina();
    void _carregarDaWeb(const QString& fonte);
    ImagemCompartilhada* _autenticadaDe(const QString& fonte);

    QStringList _fontes;
    // Web sources being fetched, and the sentence of each that failed.
    QSet<QString> _carregando;
    QHash<QString, QString> _errosDaWeb;
    // The authenticated sources shown so far, each loading within the media session.
    QHash<QString, ImagemCompartilhada*> _autenticadas;
    visualizador_de_imagens::OpcoesDoVisualizador _opcoes;
    const SessaoDaConta& _sessao;
    const Provedores& _provedores;
    QString _chave;
    QSet<int> _reveladas;
    int _atual = 0;
    double _escala = 1.0;
    bool _fechado = false;
    bool _avisouFim = false;

    QWidget* _barraDoTopo = nullptr;
    QLabel* _posicao = nullptr;
    QToolButton* _baixar = nullptr;
    QToolButton* _anterior = nullptr;
    QToolButton* _proxima = nullptr;
    QScrollArea* _area = nullptr;
    QLabel* _imagem = nullptr;
    QPushButton* _revelar = nullptr;
    QWidget* _barraDeBaixo = nullptr;
    QLabel* _legenda = nullptr;
    QToolButton* _copiar = nullptr;
    QToolButton* _abrirArquivo = nullptr;
    QToolButton* _abrirOrigem = nullptr;
};

// One image inside a message: a bounded thumbnail (96×72 to 240×180 in a window narrower
// than 700, else to 340×230), blurred under a veil while sensitive and not revealed, with a
// download button or, for a sensitive web image with a private-save action, the "Salvar"
// pill; a desktop menu (open, save as, copy); a click reveals it or opens the viewer on all
// the message's sources. Its pictures come from the same sources as the viewer's (web ones
// through imagemDaWeb only).
class ImagemDaConversa : public QFrame {
    Q_OBJECT
public:
    // Gives true when the image was saved in this computer's private area.
    using SalvarPrivado = std::function<QCoro::Task<bool>()>;
    // `fontes` as written in the message (marks included); `indice` the one this card shows;
    // `sensiveis` one flag per source, when known.
    ImagemDaConversa(QStringList fontes, int indice, QString mime, bool sensivel,
                     std::optional<QList<bool>> sensiveis, SalvarPrivado salvarPrivado,
                     const SessaoDaConta& sessao, const Provedores& provedores, QWidget* pai = nullptr);

    // The card's source as written, and without its sensitive mark.
    QString fonte() const { return _fontes.value(_indice); }
    QString fonteSemMarca() const;
    // Source i is sensitive: its flag (the list's, else the card's own for its index) or its mark.
    bool sensivelEm(int i) const;
    bool desfocada() const { return sensivelEm(_indice) && !_revelada; }
    bool salvando() const { return _salvando; }
    bool carregada() const { return !_imagem.isNull(); }

    void revelar();
    // A click: reveals a blurred card, else opens the viewer at this card's index.
    void ativar();
    void baixar();
    void copiar();
    void salvarPrivado();
    // The desktop menu at `global` (a secondary click, the menu key or Shift+F10).
    void abrirMenu(QPoint global);

    // The thumbnail's bounds for a window of `larguraDaJanela` logical pixels.
    static QSize maiorMiniatura(int larguraDaJanela);
    static constexpr qint64 kMaiorCopia = 26'214'400;

protected:
    void paintEvent(QPaintEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
    void contextMenuEvent(QContextMenuEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;

private:
    QString _chaveAgora() const;
    bool _aindaValida(const QString& chave) const;
    void _carregar();
    void _definirImagem(const QImage& imagem);
    void _atualizar();
    QSize _tamanhoDaCaixa() const;

    QStringList _fontes;
    int _indice = 0;
    QString _mime;
    bool _sensivel = false;
    std::optional<QList<bool>> _sensiveis;
    SalvarPrivado _salvarPrivado;
    const SessaoDaConta& _sessao;
    const Provedores& _provedores;
    QString _chave;
    bool _revelada = false;
    bool _salvando = false;
    bool _falhou = false;
    QImage _imagem;
    QImage _desfocada;
    ImagemCompartilhada* _autenticada = nullptr;

    QPushButton* _revelar = nullptr;
    QToolButton* _pilula = nullptr;
    QToolButton* _baixar = nullptr;
};
