#pragma once

// Web sources in answers. An answer made with web search carries structured sources and
// cites them in its text as "[2]"; those markers become links to their sources, drawn as
// small chips with a hover card. A finished answer without structured sources may end
// with a textual bibliography ("Sources:" and markdown links), which is lifted out of the
// text and shown as a row of chips. Under an answer with sources, a strip of source
// cards.

#include "core/registros/models_partes.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QString>

class QLabel;
namespace relogio {
class Temporizador;
}

namespace citacoes {

// The close delay of a citation's hover card.
inline constexpr int fecharCartaoMs = 420;
inline constexpr int larguraDoCartaoDaCitacao = 270;

// The text with each "[n]" marker of a source turned into a link to it (never in code).
QString markdownComCitacoesInline(const QString& markdown, const QList<WebSource>& fontes);

struct Bibliografia {
    QList<WebSource> fontes;
    QString texto;
};
// A trailing textual bibliography lifted out of a text: its sources and the text before it.
// No sources and the text unchanged when the text does not end with one.
Bibliografia separarBibliografiaTextual(const QString& texto);

// The label of a source: its site name, else its host, else its title, else "[n]".
QString rotuloDaFonteInline(const WebSource& fonte, int numero);
// At most 24 code points; a longer label is cut to 23 and "…".
QString rotuloCurtoDaFonte(const QString& rotulo);
// The host of a link without a leading "www.", or the link itself when it does not parse.
QString _host(const QString& link);
// Width of a source card in a strip `largura` wide.
int larguraDoCartao(int largura, bool pequeno);

} // namespace citacoes

// When a citation's hover card shows: it opens when the pointer enters the chip and
// closes 420 ms after the pointer left both the chip and the card.
class ControleDoCartaoDeCitacao : public QObject {
    Q_OBJECT
public:
    explicit ControleDoCartaoDeCitacao(QObject* pai = nullptr);
    bool aberto() const { return _aberto; }

    void entrouNoChip();
    void saiuDoChip();
    void entrouNoCartao();
    void saiuDoCartao();
    void tocouNoChip();
    void fechar();

Q_SIGNALS:
    void abriu();
    void fechou();

private:
    void _agendarFechamento();
    bool _aberto = false;
    relogio::Temporizador* _fechamento = nullptr;
};

// The card a citation shows on hover: the label, "n/total", the title (or link) and the
// host; choosing it asks to open the source.
class CartaoDaCitacao : public QFrame {
    Q_OBJECT
public:
    CartaoDaCitacao(const WebSource& fonte, int numero, int total, QWidget* pai = nullptr);

Q_SIGNALS:
    void entrou();
    void saiu();
    void escolhido();

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;
};

// A citation chip: a small pill with a globe and the short label; hovering shows the card.
class CitacaoFonteInline : public QFrame {
    Q_OBJECT
public:
    CitacaoFonteInline(const WebSource& fonte, int numero, int total, QWidget* pai = nullptr);
    ~CitacaoFonteInline() override;
    ControleDoCartaoDeCitacao* controle() const { return _controle; }
    CartaoDaCitacao* cartao() const { return _cartao; }
    const WebSource& fonte() const { return _fonte; }

Q_SIGNALS:
    // The source's link, to leave through the link actions.
    void abrirPedido(const QString& link, const QString& titulo);

protected:
    void enterEvent(QEnterEvent* evento) override;
    void leaveEvent(QEvent* evento) override;
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    void _mostrarCartao();
    WebSource _fonte;
    int _numero = 0;
    int _total = 0;
    ControleDoCartaoDeCitacao* _controle = nullptr;
    QPointer<CartaoDaCitacao> _cartao;
};

// The hover card of the citation chips drawn inside a run of text: the text reports the
// pointer entering and leaving a chip, and the card follows the same timing as a chip's.
class CitacoesNoTexto : public QObject {
    Q_OBJECT
public:
    explicit CitacoesNoTexto(QWidget* dono);
    ~CitacoesNoTexto() override;
    // The pointer entered the chip of source `numero` (from 1) at a global point.
    void entrou(const WebSource& fonte, int numero, int total, const QPoint& global);
    void saiu();
    ControleDoCartaoDeCitacao* controle() const { return _controle; }
    CartaoDaCitacao* cartao() const { return _cartao; }

Q_SIGNALS:
    void abrirPedido(const QString& link, const QString& titulo);

private:
    QWidget* _dono = nullptr;
    ControleDoCartaoDeCitacao* _controle = nullptr;
    QPointer<CartaoDaCitacao> _cartao;
    int _numero = 0;
};

// Under a stretch: a globe, "Fontes da internet" and one chip per source.
class BibliografiaTextual : public QWidget {
    Q_OBJECT
public:
    explicit BibliografiaTextual(const QList<WebSource>& fontes, QWidget* pai = nullptr);
    QList<CitacaoFonteInline*> chips() const;

Q_SIGNALS:
    void abrirPedido(const QString& link, const QString& titulo);
};

// The cover of a source card: the source's picture scaled to cover it, or, without one
// (none named, or it did not come), a gradient with the host.
class CapaFonte : public QWidget {
    Q_OBJECT
public:
    explicit CapaFonte(const QString& textoDaCapa, QWidget* pai = nullptr);
    const QString& textoDaCapa() const { return _texto; }
    void definirImagem(const QImage& imagem);
    const QImage& imagem() const { return _imagem; }

Q_SIGNALS:
    // The fetch of the source's picture ended, shown or not.
    void buscaTerminou();

protected:
    void paintEvent(QPaintEvent* evento) override;

private:
    QString _texto;
    QImage _imagem;
    // The picture as last drawn, for the size it was cut to.
    QImage _vista;
};

class CartaoFonte : public QFrame {
    Q_OBJECT
public:
    CartaoFonte(const WebSource& fonte, int numero, int largura, bool pequeno, QWidget* pai = nullptr);
    bool reageAoToque() const { return _reage; }
    CapaFonte* capa() const { return _capa; }
    // A source's picture larger than this is not fetched to the end: the cover stays.
    static constexpr qint64 kMaiorImagem = 2 * 1024 * 1024;
    // Test-only: the pictures that failed are asked for again.
    static void esquecerImagensQueFalharamParaTeste();

Q_SIGNALS:
    void abrirPedido(const QString& link, const QString& titulo);

protected:
    void mouseReleaseEvent(QMouseEvent* evento) override;

private:
    WebSource _fonte;
    bool _reage = false;
    CapaFonte* _capa = nullptr;
};

// Under an answer with sources: "Fontes da internet" over a sideways strip of cards.
class Fontes : public QWidget {
    Q_OBJECT
public:
    Fontes(const QList<WebSource>& fontes, bool pequenos, QWidget* pai = nullptr);
    QList<CartaoFonte*> cartoes() const;
    bool pequenos() const { return _pequenos; }

Q_SIGNALS:
    void abrirPedido(const QString& link, const QString& titulo);

protected:
    void resizeEvent(QResizeEvent* evento) override;

private:
    void _montar();
    QList<WebSource> _fontes;
    bool _pequenos = false;
    QWidget* _faixa = nullptr;
    int _larguraMontada = -1;
};
