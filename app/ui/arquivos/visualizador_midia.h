#pragma once

// The media viewer: the files of a screen one at a time over that screen (images, PDFs,
// videos, audio, text files and other documents), with arrows, keys and a strip of tiles,
// zoom for images, copy, share, download and opening with the system. Its content belongs
// to the account that opened it: when the local account or the signed-in account changes,
// or the opening screen says its content is no longer current, it shows nothing more and
// asks to be opened again. Partial: videos play in the messages' inline player (started by a
// tap).
//
// Not yet: no opener yet (the messaging inbox's conversation view and team rooms that open it do
// not exist); videos start on a tap; sharing is saving; the private area ("imagens-privadas") is
// written, not listed.

#include "core/app_state/servicos.h"

#include <QCoro/QCoroTask>
#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SessaoDaConta;

enum class TipoDeMidia { imagem, pdf, video, audio, texto, documento };

// One medium a screen can show: its id in the gallery, its name, its MIME type and how to
// get its local file (none when there is none).
struct MidiaVisualizavel {
    QString id;
    QString nome;
    QString mime;
    std::function<QCoro::Task<std::optional<QString>>()> carregar;
    TipoDeMidia tipo() const;
};

namespace visualizador_midia {

TipoDeMidia tipoDaMidia(const QString& mime, const QString& nome);
// The name's extension (after its last ".", lower-cased) is an executable kind: programs,
// installers, scripts, and the desktop's launchers (".desktop") and interpreters (".py", ".pl").
bool extensaoExecutavel(const QString& nome);
// The local-account generation, "|", the signed-in account's id ("null" when none).
QString _sessao(const SessaoDaConta& sessao, const Store& loja = servicos::store());
// Whole minutes, ":", two-digit seconds: 0:05, 75:03.
QString fmt(qint64 milissegundos);
// The first 524,288 bytes of a file as UTF-8, malformed sequences replaced.
QString lerTextoParaTeste(const QString& caminho);
constexpr qint64 kMaiorTexto = 524'288;
constexpr qint64 kMaiorPdf = 26'214'400;
constexpr int kMaisPaginas = 60;

// A medium whose file is a media source (visualizador_de_imagens::arquivoDaFonte: a local file, a data URI,
// a web link through the checked fetch, or a source of the signed-in account), for the screens
// that open the viewer. Its loader gives none on any failure, and when the media session
// `sessao` gives changed meanwhile (none: no session to keep).
MidiaVisualizavel midiaDaFonte(QString id, QString nome, QString mime, QString fonte,
                               std::function<QString()> sessao);

// Shows the viewer over the window of `contexto` on `itens` at `inicio` (held to the list);
// an empty list shows nothing. Completes when it closes.
QCoro::Task<> abrirVisualizadorDeMidiaCom(QWidget* contexto, QList<MidiaVisualizavel> itens, int inicio,
                                          std::function<bool()> valido, const SessaoDaConta& sessao);
inline QCoro::Task<> abrirVisualizadorDeMidia(QWidget* contexto, QList<MidiaVisualizavel> itens, int inicio,
                                              std::function<bool()> valido,
                                              const SessaoDaConta& sessao = servicos::sessaoDaConta()) {
    return abrirVisualizadorDeMidiaCom(contexto, std::move(itens), inicio, std::move(valido), sessao);
}

// Opens the viewer on the gallery of the nearest EscopoGaleriaDeMidia above `contexto`, at
// the first item whose id is the clicked one's; a click on an item the gallery does not hold
// (or without a scope) opens that item alone.
QCoro::Task<> abrirMidiaNaGaleriaCom(QWidget* contexto, MidiaVisualizavel clicada, std::function<bool()> valido,
                                     const SessaoDaConta& sessao);
inline QCoro::Task<> abrirMidiaNaGaleria(QWidget* contexto, MidiaVisualizavel clicada, std::function<bool()> valido,
                                         const SessaoDaConta& sessao = servicos::sessaoDaConta()) {
    return abrirMidiaNaGaleriaCom(contexto, std::move(clicada), std::move(valido), sessao);
}

} // namespace visualizador_midia

// What a screen puts above its content so that a medium clicked inside it opens among the
// others it shows: a function giving the screen's gallery, called once, when a medium opens.
class EscopoGaleriaDeMidia : public QWidget {
    Q_OBJECT
public:
    EscopoGaleriaDeMidia(std::function<QList<MidiaVisualizavel>()> galeria, QWidget* pai = nullptr);
    QList<MidiaVisualizavel> galeria() const { return _galeria ? _galeria() : QList<MidiaVisualizavel>{}; }
    void definirGaleria(std::function<QList<MidiaVisualizavel>()> galeria) { _galeria = std::move(galeria); }
    // The nearest scope above `contexto` (itself included), or none.
    static EscopoGaleriaDeMidia* de(QWidget* contexto);

private:
    std::function<QList<MidiaVisualizavel>()> _galeria;
};

// A PDF as a column of page pictures: at most 60 pages at 110 dpi, drawn by the drawing
// program of previa_pdf (a hostile file ends that process, never this one), nothing for a file
// over 25 MiB; the drawing stops when the page goes away.
class PaginasPdf : public QWidget {
    Q_OBJECT
public:
    PaginasPdf(QString arquivo, std::function<void()> abrirCom, QWidget* pai = nullptr);
    ~PaginasPdf() override;
    int paginas() const { return int(_paginas.size()); }
    bool pronta() const { return _pronta; }
    bool falhou() const { return _falhou; }

Q_SIGNALS:
    void mudou();

private:
    void _receber(const QImage& pagina);
    void _terminar(bool algo);
    void _falhar();

    QString _arquivo;
    std::function<void()> _abrirCom;
    // The size of each page shown; the pictures live only in their labels.
    QList<QSize> _paginas;
    bool _pronta = false;
    bool _falhou = false;
    QVBoxLayout* _coluna = nullptr;
    QWidget* _carregando = nullptr;
};

class VisualizadorDeMidia : public QWidget {
    Q_OBJECT
public:
    VisualizadorDeMidia(QList<MidiaVisualizavel> itens, int inicio, std::function<bool()> valido,
                        const SessaoDaConta& sessao, QWidget* pai = nullptr);
    ~VisualizadorDeMidia() override;

    int atual() const { return _atual; }
    double escala() const { return _escala; }
    bool fechado() const { return _fechado; }
    // Times an item's loader ran.
    int carregamentos(int indice) const { return _carregamentos.value(indice); }

    void ir(int d);
    void ampliar(double fator);
    QCoro::Task<> copiar();
    QCoro::Task<> baixar();
    QCoro::Task<> compartilhar();
    QCoro::Task<> abrirCom();
    // Closes the viewer for good when it is no longer valid.
    void conferir();
    void fechar();

Q_SIGNALS:
    void fechou();
    // The page of the item on show has what it waited for.
    void paginaPronta();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void keyPressEvent(QKeyEvent* evento) override;
    void resizeEvent(QResizeEvent* evento) override;
    void paintEvent(QPaintEvent* evento) override;

private:
    bool _vale() const;
    QFuture<std::optional<QString>> _arquivoDe(int indice);
    QCoro::Task<std::optional<QString>> _arquivoAtual();
    void _avisar(const QString& texto);
    void _montar();
    void _mostrar();
    QCoro::Task<> _montarPagina(int indice, quint64 geracao);
    QWidget* _aviso(const QString& icone, const QString& texto, bool comAbrirCom);
    void _mostrarImagem();

    QList<MidiaVisualizavel> _itens;
    std::function<bool()> _valido;
    const SessaoDaConta& _sessaoDaConta;
    QString _chave;
    int _atual = 0;
    double _escala = 1.0;
    bool _fechado = false;
    bool _avisouFim = false;
    quint64 _geracao = 0;
    QHash<int, QFuture<std::optional<QString>>> _arquivos;
    QHash<int, int> _carregamentos;
    std::optional<QImage> _imagem;

    QWidget* _barra = nullptr;
    QLabel* _nome = nullptr;
    QLabel* _icone = nullptr;
    QLabel* _posicao = nullptr;
    QWidget* _acoes = nullptr;
    QToolButton* _menu = nullptr;
    QWidget* _corpo = nullptr;
    QVBoxLayout* _colunaDoCorpo = nullptr;
    QWidget* _pagina = nullptr;
    QLabel* _rotuloDaImagem = nullptr;
    QToolButton* _anterior = nullptr;
    QToolButton* _proximo = nullptr;
    QScrollArea* _tira = nullptr;
    QWidget* _fechadoAviso = nullptr;
};
