#include "ui/mensagens/balao_de_mensagem.h"

#include "core/base/assincrono.h"
#include "core/documentos/previa_pdf.h"
#include "core/texto/idioma.h"
#include "mensagens/conversa/acoes_conversa_textos.h"
#include "mensagens/site/envio_chatwoot.h"
#include "mensagens/mensageiros.h"
#include "mensagens/mensagens_api.h"
#include "mensagens/visual_mensagens.h"
#include "plataforma/midia.h"
#include "plataforma/recursos.h"
#include "ui/base/avatares.h"
#include "ui/base/componentes.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/vistas_da_conversa.h"
#include "ui/navegacao/menu_arquivo_desktop.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoro/QCoroFuture>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;
namespace cm = conversa_mensagens;

namespace {

QLabel* texto(const QString& t, QWidget* pai = nullptr) {
    auto* l = componentes::rotuloDeTexto(t, pai);
    l->setWordWrap(true);
    return l;
}

// The image decoded at its drawn width (never at its full size: an image may be 16 MiB),
// with rounded corners; null when the bytes are no image. Safe off the interface thread: a
// large PNG takes a good part of a second to decode.
QImage imagemArredondada(const QByteArray& bytes, int largura) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader leitor(&buffer);
    const QSize original = leitor.size();
    if (original.isValid() && original.width() > 0) {
        const int altura = std::clamp(original.height() * largura / original.width(), 1, largura * 2);
        leitor.setScaledSize(QSize(largura, altura));
    }
    const QImage img = leitor.read();
    if (img.isNull()) return {};
    const QImage escalada =
        img.width() == largura ? img : img.scaledToWidth(largura, Qt::SmoothTransformation);
    QImage saida(escalada.size(), QImage::Format_ARGB32_Premultiplied);
    saida.fill(Qt::transparent);
    QPainter p(&saida);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath caminho;
    caminho.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(escalada.size())), 10, 10);
    p.setClipPath(caminho);
    p.drawImage(0, 0, escalada);
    return saida;
}

// The delivery tick, drawn.
class Tique : public QWidget {
public:
    Tique(cm::Tique t, QWidget* pai) : QWidget(pai), _t(t) {
        const int lado = t == cm::Tique::relogio ? 13 : 15;
        setFixedSize(lado + (t == cm::Tique::lido || t == cm::Tique::entregue ? 5 : 0), lado);
        setObjectName(u"tique"_s);
        setProperty("cor", BalaoDeMensagem::corDoTique(t));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor cor = BalaoDeMensagem::corDoTique(_t);
        QPen caneta(cor, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(caneta);
        const qreal h = height();
        const auto visto = [&](qreal x) {
            p.drawPolyline(
                QPolygonF{QPointF(x + 1, h * 0.55), QPointF(x + 4.5, h * 0.85), QPointF(x + 11, h * 0.2)});
        };
        switch (_t) {
        case cm::Tique::lido:
        case cm::Tique::entregue:
            visto(0);
            visto(5);
            break;
        case cm::Tique::simples:
            visto(1);
            break;
        case cm::Tique::relogio:
            p.drawEllipse(QRectF(1, 1, h - 2, h - 2));
            p.drawLine(QPointF(h / 2, h / 2), QPointF(h / 2, 3.5));
            p.drawLine(QPointF(h / 2, h / 2), QPointF(h / 2 + 2.5, h / 2 + 1));
            break;
        case cm::Tique::falhou:
            p.drawEllipse(QRectF(1, 1, h - 2, h - 2));
            p.drawLine(QPointF(h / 2, 4), QPointF(h / 2, h / 2 + 1));
            p.drawPoint(QPointF(h / 2, h - 4));
            break;
        }
    }

private:
    cm::Tique _t;
};

} // namespace

// ---- the medium ----

MidiaDoBalao::MidiaDoBalao(ControleConversaMensagens* controle, MensagemMsg mensagem, QWidget* pai,
                           FabricaDeTocador fabricaDeTocador)
    : QWidget(pai), _controle(controle), _mensagem(std::move(mensagem)),
      _fabricaDeTocador(std::move(fabricaDeTocador)) {
    setObjectName(cm::tipoDeMidia(_mensagem) == cm::TipoDeMidia::imagem
                      ? u"midia-imagem-"_s + _mensagem.midia_id
                      : u"midia-"_s + _mensagem.midia_id);
    setCursor(Qt::PointingHandCursor);
    _coluna = new QVBoxLayout(this);
    _coluna->setContentsMargins(0, 0, 0, 0);
    if (_controle)
        connect(_controle, &ControleConversaMensagens::mudou, this, &MidiaDoBalao::_conferirCustodia);
    if (const QByteArray mini = cm::miniaturaDe(_mensagem); !mini.isEmpty()) _capa.loadFromData(mini);
    const cm::TipoDeMidia tipo = cm::tipoDeMidia(_mensagem);
    if (tipo == cm::TipoDeMidia::imagem)
        assincrono::soltar(baixar(), u"[mensagens] mídia: "_s);
    else if (_mensagem.midia_mime == u"application/pdf" && _capa.isNull() &&
             _mensagem.midia_tamanho <= cm::kMaiorPdfComCapa)
        assincrono::soltar(_capaPdf(), u"[mensagens] capa do pdf: "_s);
    _montar();
}

MidiaDoBalao::~MidiaDoBalao() {
    *_vivo = false;
    // No event of the player reaches a block half gone. Not stopped: the player goes with the
    // block, and a stop would seek it back to the start as it goes.
    if (_tocador) _tocador->disconnect(this);
}

bool MidiaDoBalao::_custodia() const {
    return _controle && _controle->atual();
}

void MidiaDoBalao::_conferirCustodia() {
    if (_custodia()) return;
    // Nothing of the conversation stays in memory once it is no longer held.
    _bytes.reset();
    _imagem = QPixmap();
    _capa = QImage();
    if (_tocador) _tocador->parar();
    _carregado = false;
    _tocando = false;
    _posicao = 0;
    _montar();
}

QCoro::Task<std::optional<QByteArray>> MidiaDoBalao::baixar() {
    if (!_custodia()) co_return std::nullopt;
    if (_bytes) co_return assincrono::copia(_bytes);
    const std::shared_ptr<bool> vivo = _vivo;
    QPointer<ControleConversaMensagens> controle = _controle;
    _baixando = true;
    _montar();
    try {
        QByteArray bytes = co_await controle->obterMidia(_mensagem.id);
        if (!*vivo) co_return std::nullopt;
        if (!_custodia()) {
            _baixando = false;
            _montar();
            co_return std::nullopt;
        }
        if (cm::tipoDeMidia(_mensagem) == cm::TipoDeMidia::imagem) {
            const int largura = cm::larguraDaImagem(_mensagem);
            QImage img =
                co_await QtConcurrent::run([bytes, largura] { return imagemArredondada(bytes, largura); });
            if (!*vivo) co_return std::nullopt;
            if (!_custodia()) {
                _baixando = false;
                _montar();
                co_return std::nullopt;
            }
            _imagem = QPixmap::fromImage(std::move(img));
        }
        _baixando = false;
        _bytes = std::move(bytes);
        _montar();
        co_return assincrono::copia(_bytes);
    } catch (...) {
        if (!*vivo) co_return std::nullopt;
        _baixando = false;
        if (_custodia()) _falha = mensagens_api::textoDoErroDeMensagens(std::current_exception());
        _montar();
        co_return std::nullopt;
    }
}

QCoro::Task<> MidiaDoBalao::_capaPdf() {
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<QByteArray> bytes = co_await baixar();
    if (!bytes || !*vivo || !_custodia()) co_return;
    const std::optional<QByteArray> png = co_await previa_pdf::primeiraPaginaPdf(*bytes, 256);
    if (!png || !*vivo || !_custodia()) co_return;
    _capa.loadFromData(*png);
    _montar();
}

QCoro::Task<std::optional<QString>> MidiaDoBalao::_emArquivo() {
    if (!_custodia()) co_return std::nullopt;
    const std::shared_ptr<bool> vivo = _vivo;
    const QString caminho = co_await _controle->arquivoParaSistema(_mensagem.id);
    if (!*vivo || !_custodia()) co_return std::nullopt;
    co_return caminho;
}

MidiaVisualizavel MidiaDoBalao::_item() const {
    MidiaVisualizavel item;
    item.id = _mensagem.id;
    item.nome = cm::nomeDoArquivoDaMidia(_mensagem);
    item.mime = _mensagem.midia_mime.isEmpty() ? cm::mimeDoNome(item.nome) : _mensagem.midia_mime;
    QPointer<ControleConversaMensagens> controle = _controle;
    const QString id = _mensagem.id;
    item.carregar = [controle, id]() -> QCoro::Task<std::optional<QString>> {
        if (!controle || !controle->atual()) co_return std::nullopt;
        const QString caminho = co_await controle->arquivoParaSistema(id);
        if (!controle || !controle->atual()) co_return std::nullopt;
        co_return caminho;
    };
    return item;
}

double MidiaDoBalao::progresso() const {
    if (_duracao < 1) return 0;
    return std::clamp(double(_posicao) / double(_duracao), 0.0, 1.0);
}

void MidiaDoBalao::_criarTocador() {
    if (_tocador) return;
    _tocador = _fabricaDeTocador ? _fabricaDeTocador(this) : midia::criar(midia::Saida::som, false, this);
    if (!_tocador) return;
    connect(_tocador, &ControleDeMidia::posicaoMudou, this, [this](qint64 ms) {
        _posicao = ms;
        _mostrarProgresso();
    });
    connect(_tocador, &ControleDeMidia::duracaoMudou, this, [this](qint64 ms) {
        const bool slider = (_duracao > 0) != (ms > 0);
        _duracao = ms;
        if (slider)
            _montar();
        else
            _mostrarProgresso();
    });
    connect(_tocador, &ControleDeMidia::tocandoMudou, this, [this](bool tocando) {
        _tocando = tocando;
        _montar();
    });
    connect(_tocador, &ControleDeMidia::situacaoMudou, this, [this](ControleDeMidia::Situacao s) {
        if (s != ControleDeMidia::Situacao::fim) return;
        // Played to the end: the next tap starts over, from the bytes already held.
        _carregado = false;
        _posicao = 0;
        _montar();
    });
    connect(_tocador, &ControleDeMidia::falhou, this, [this](const QString& texto) {
        if (!_custodia()) return;
        _carregado = false;
        _falha = texto.isEmpty() ? idioma::t(u"Não consegui tocar este áudio."_s) : texto;
        _montar();
    });
}

QCoro::Task<> MidiaDoBalao::tocarAudio() {
    if (!_custodia()) co_return;
    _criarTocador();
    if (!_tocador) {
        _falha = idioma::t(u"Não consegui tocar este áudio."_s);
        _montar();
        co_return;
    }
    if (_tocando) {
        _tocador->pausar();
        co_return;
    }
    if (_carregado) {
        _tocador->tocar();
        co_return;
    }
    const std::shared_ptr<bool> vivo = _vivo;
    const std::optional<QByteArray> bytes = co_await baixar();
    if (!bytes || !*vivo || !_custodia()) co_return;
    std::optional<QString> caminho;
    try {
        caminho = co_await _emArquivo();
    } catch (...) {
        if (*vivo && _custodia()) {
            _falha = mensagens_api::textoDoErroDeMensagens(std::current_exception());
            _montar();
        }
        co_return;
    }
    if (!caminho || !*vivo || !_custodia() || !_tocador) co_return;
    _tocador->definirArquivo(*caminho);
    _tocador->tocar();
    _carregado = true;
}

void MidiaDoBalao::irPara(double fracao) {
    if (!_custodia() || !_tocador || _duracao <= 0) return;
    _tocador->irPara(qRound64(double(_duracao) * std::clamp(fracao, 0.0, 1.0)));
}

void MidiaDoBalao::_mostrarProgresso() {
    // Only the bars and the slider move with the position: the card stays as it is.
    if (_onda) _onda->definirFracao(progresso());
    if (_barra && !_barra->isSliderDown()) {
        QSignalBlocker bloqueio(_barra);
        _barra->setValue(int(std::lround(progresso() * 1000)));
    }
}

void MidiaDoBalao::tocarOuAbrir() {
    if (!_custodia() || _baixando) return;
    if (cm::tipoDeMidia(_mensagem) == cm::TipoDeMidia::audio) {
        assincrono::soltar(tocarAudio(), u"[mensagens] áudio: "_s);
        return;
    }
    QPointer<MidiaDoBalao> eu(this);
    QPointer<ControleConversaMensagens> controle = _controle;
    assincrono::soltar(visualizador_midia::abrirMidiaNaGaleria(
                           this, _item(), [eu, controle] { return eu && controle && controle->atual(); }),
                       u"[mensagens] visualizador: "_s);
}

void MidiaDoBalao::abrirMenuDoArquivo(QPoint naTela) {
    if (!_custodia()) return;
    QPointer<MidiaDoBalao> eu(this);
    const QString nome = _mensagem.midia_nome.isEmpty() ? u"arquivo"_s : _mensagem.midia_nome;
    menu_arquivo_desktop::menuArquivoDesktop(this, naTela, nome, [eu]() -> QCoro::Task<QString> {
        if (!eu) co_return QString();
        const std::optional<QString> c = co_await eu->_emArquivo();
        co_return c.value_or(QString());
    });
}

void MidiaDoBalao::mouseReleaseEvent(QMouseEvent* evento) {
    QWidget::mouseReleaseEvent(evento);
    if (evento->button() == Qt::LeftButton) tocarOuAbrir();
}

void MidiaDoBalao::contextMenuEvent(QContextMenuEvent* evento) {
    abrirMenuDoArquivo(evento->globalPos());
    evento->accept();
}

void MidiaDoBalao::_montar() {
    if (_conteudo) componentes::tirarDaTela(_conteudo);
    _conteudo = new QWidget(this);
    _coluna->addWidget(_conteudo);
    auto* c = new QVBoxLayout(_conteudo);
    c->setContentsMargins(0, 0, 0, 0);
    c->setSpacing(4);
    setVisible(_custodia());
    if (!_custodia()) return;
    const tema::Cores& cores = tema::atual().cores();
    const cm::TipoDeMidia tipo = cm::tipoDeMidia(_mensagem);
    if (tipo == cm::TipoDeMidia::imagem) {
        if (!_imagem.isNull()) {
            auto* l = new QLabel(_conteudo);
            l->setPixmap(_imagem);
            l->setFixedSize(_imagem.size());
            c->addWidget(l);
            return;
        }
        auto* caixa = new QFrame(_conteudo);
        caixa->setFixedSize(220, 160);
        caixa->setStyleSheet(u"QFrame{background:%1;border-radius:10px;}"_s.arg(
            tema::css(componentes::comAlfa(cores.naSuperficie, 0.06))));
        auto* dentro = new QVBoxLayout(caixa);
        if (_falha) {
            QLabel* f = texto(*_falha, caixa);
            f->setAlignment(Qt::AlignCenter);
            dentro->addWidget(f);
        } else if (_bytes) {
            // Bytes that are no image.
            QLabel* f = texto(cm::nomeDoArquivoDaMidia(_mensagem), caixa);
            f->setAlignment(Qt::AlignCenter);
            dentro->addWidget(f);
        } else {
            dentro->addWidget(componentes::girador(28, 3), 0, Qt::AlignCenter);
        }
        c->addWidget(caixa);
        return;
    }
    auto* cartao = new QFrame(_conteudo);
    cartao->setObjectName(u"cartao-da-midia"_s);
    cartao->setFixedWidth(240);
    cartao->setStyleSheet(u"QFrame#cartao-da-midia{background:%1;border-radius:10px;}"_s.arg(
        tema::css(componentes::comAlfa(cores.naSuperficie, 0.06))));
    auto* col = new QVBoxLayout(cartao);
    col->setContentsMargins(10, 8, 10, 8);
    if (!_capa.isNull() && _mensagem.midia_mime == u"application/pdf") {
        auto* capa = new QLabel(cartao);
        capa->setObjectName(u"capa-do-pdf"_s);
        capa->setPixmap(
            QPixmap::fromImage(_capa.scaled(220, 120, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        capa->setAlignment(Qt::AlignCenter);
        col->addWidget(capa);
    }
    auto* linha = new QHBoxLayout;
    if (_baixando) {
        linha->addWidget(componentes::girador(28, 3));
    } else {
        const QString icone = tipo == cm::TipoDeMidia::audio   ? (_tocando ? u"pausa"_s : u"play"_s)
                              : tipo == cm::TipoDeMidia::video ? u"filme"_s
                              : _mensagem.midia_mime == u"application/pdf" ? u"pdf"_s
                                                                           : u"documento"_s;
        linha->addWidget(componentes::iconeFixo(icone, cores.primaria, 28));
    }
    auto* textos = new QVBoxLayout;
    textos->setSpacing(1);
    QString titulo = tipo == cm::TipoDeMidia::audio   ? idioma::t(u"Áudio"_s)
                     : tipo == cm::TipoDeMidia::video ? idioma::t(u"Vídeo"_s)
                                                      : _mensagem.midia_nome;
    if (titulo.isEmpty()) titulo = idioma::t(u"Documento"_s);
    auto* t = componentes::rotuloDeTexto(QString(), cartao);
    t->setObjectName(u"titulo-da-midia"_s);
    t->setText(fontMetrics().elidedText(titulo, Qt::ElideRight, 170));
    t->setToolTip(componentes::dicaLiteral(titulo));
    textos->addWidget(t);
    if (const QString kb = cm::tamanhoEmKb(_mensagem.midia_tamanho); !kb.isEmpty()) {
        auto* tamanho = componentes::textoSimples(kb, 12, cores.naSuperficieVariante);
        tamanho->setObjectName(u"tamanho-da-midia"_s);
        textos->addWidget(tamanho);
    }
    if (tipo == cm::TipoDeMidia::audio) {
        _onda = new OndaDeAudio(progresso(), cartao);
        _onda->setObjectName(u"onda-do-audio"_s);
        textos->addWidget(_onda);
    }
    if (_falha) {
        auto* f = componentes::textoSimples(*_falha, 12, cores.erro);
        f->setObjectName(u"falha-da-midia"_s);
        f->setWordWrap(true);
        textos->addWidget(f);
    }
    linha->addLayout(textos, 1);
    col->addLayout(linha);
    if (tipo == cm::TipoDeMidia::audio && _duracao > 0) {
        _barra = new QSlider(Qt::Horizontal, cartao);
        _barra->setObjectName(u"posicao-do-audio"_s);
        _barra->setRange(0, 1000);
        _barra->setValue(int(std::lround(progresso() * 1000)));
        connect(_barra, &QSlider::valueChanged, this, [this](int v) { irPara(v / 1000.0); });
        col->addWidget(_barra);
    }
    c->addWidget(cartao);
}

// ---- the cover, the strip ----

ConteudoOcultado::ConteudoOcultado(const QString& t, QWidget* pai) : QWidget(pai) {
    setObjectName(u"conteudo-ocultado"_s);
    auto* c = new QVBoxLayout(this);
    c->setContentsMargins(0, 0, 0, 0);
    c->addWidget(texto(idioma::t(u"Mensagem ocultada (conteúdo impróprio)"_s), this));
    _botao = componentes::botao(idioma::t(u"Ver mensagem"_s), nullptr, this);
    _botao->setObjectName(u"ver-mensagem-ocultada"_s);
    _texto = texto(t, this);
    _texto->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _texto->setVisible(false);
    c->addWidget(_texto);
    c->addWidget(_botao, 0, Qt::AlignLeft);
    connect(_botao, &QPushButton::clicked, this, &ConteudoOcultado::alternar);
}

void ConteudoOcultado::alternar() {
    const bool ver = !_revelado;
    _texto->setVisible(ver && !_texto->text().isEmpty());
    _botao->setText(ver ? idioma::t(u"Ocultar"_s) : idioma::t(u"Ver mensagem"_s));
    _revelado = ver;
}

bool ConteudoOcultado::revelado() const {
    return _revelado;
}

ChipPrecisaDeVoce::ChipPrecisaDeVoce(const QString& motivo, std::function<void()> aoDevolver, QWidget* pai)
    : QFrame(pai) {
    setObjectName(u"mensagens-faixa-precisa"_s);
    setStyleSheet(u"QFrame#mensagens-faixa-precisa{background:%1;}"_s.arg(
        tema::css(componentes::comAlfa(QColor(0xFFE8A317), 0.15))));
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(12, 6, 12, 6);
    l->addWidget(componentes::iconeFixo(u"alca"_s, QColor(0xFFE8A317), 16));
    auto* t = componentes::textoSimples(idioma::t(u"Precisa de você"_s), tema::Papel::corpo,
                                        tema::atual().cores().naSuperficie, true);
    t->setToolTip(componentes::dicaLiteral(motivo));
    l->addWidget(t, 1);
    if (aoDevolver) {
        auto* b = componentes::botao(idioma::t(u"Devolver à IA"_s), nullptr, this);
        b->setObjectName(u"mensagens-devolver-ia"_s);
        connect(b, &QPushButton::clicked, this, [f = std::move(aoDevolver)] { f(); });
        l->addWidget(b);
    }
}

// ---- the bubble ----

BalaoDeMensagem::BalaoDeMensagem(EntradasDoBalao entradas, QWidget* pai)
    : QWidget(pai), _e(std::move(entradas)) {
    setObjectName(u"msg-"_s + _e.mensagem.id);
    if (_e.mensagem.interna)
        _montarNota();
    else
        _montarBalao();
}

void BalaoDeMensagem::_montarNota() {
    const tema::Tema& t = tema::atual();
    auto* fora = new QHBoxLayout(this);
    fora->setContentsMargins(8, 4, 8, 4);
    auto* caixa = new QFrame(this);
    caixa->setObjectName(u"nota-"_s + _e.mensagem.id);
    caixa->setMaximumWidth(520);
    caixa->setStyleSheet(u"QFrame#%1{background:%2;border-radius:10px;}"_s.arg(
        caixa->objectName(), tema::css(QColor(t.escuro() ? 0xFF4A3B12 : 0xFFFFF3C4))));
    auto* c = new QVBoxLayout(caixa);
    c->setContentsMargins(12, 8, 12, 8);
    auto* cabeca = new QHBoxLayout;
    cabeca->addWidget(componentes::iconeFixo(u"cadeado"_s, t.cores().naSuperficie, 14));
    const QString quem = _e.mensagem.por_nome.isEmpty() ? idioma::t(u"Você"_s) : _e.mensagem.por_nome;
    cabeca->addWidget(componentes::textoSimples(idioma::t(u"Nota interna"_s) + u" · "_s + quem, 12,
                                                t.cores().naSuperficie, true),
                      1);
    cabeca->addWidget(componentes::textoSimples(visual_mensagens::horaCurtaDe(_e.mensagem.ts), 12,
                                                t.cores().naSuperficieVariante));
    c->addLayout(cabeca);
    QLabel* corpo = texto(_e.mensagem.texto, caixa);
    corpo->setObjectName(u"texto-da-mensagem"_s);
    corpo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    c->addWidget(corpo);
    fora->addStretch();
    fora->addWidget(caixa, 10);
    fora->addStretch();
}

conversa_mensagens::AcoesDoBalao BalaoDeMensagem::_acoes() const {
    return {bool(_e.aoResponder), bool(_e.aoFixar),          bool(_e.aoEncaminhar),
            bool(_e.aoReagir),    bool(_e.aoEscolherReacao), bool(_e.aoNotaInterna)};
}

bool BalaoDeMensagem::_temFerramentas() const {
    return !_e.mensagem.interna && !entradasDoMenu().isEmpty();
}

QStringList BalaoDeMensagem::entradasDoMenu() const {
    if (_e.mensagem.interna) return {};
    return cm::entradasDoMenuDoBalao(_e.mensagem, _acoes());
}

std::optional<cm::Tique> BalaoDeMensagem::tique() const {
    if (_e.mensagem.interna || doCliente()) return std::nullopt;
    return cm::tiqueDe(_e.mensagem.status);
}

QColor BalaoDeMensagem::corDoTique(cm::Tique t) {
    switch (t) {
    case cm::Tique::lido:
        return QColor::fromRgba(cm::kAzulDoLido);
    case cm::Tique::falhou:
        return tema::atual().cores().erro;
    default:
        return tema::atual().cores().naSuperficieVariante;
    }
}

void BalaoDeMensagem::_montarBalao() {
    const tema::Tema& tm = tema::atual();
    const tema::Cores& cores = tm.cores();
    const MensagemMsg& m = _e.mensagem;
    const bool cliente = doCliente();
    const bool daIa = m.autorEfetivo() == u"ia";
    const cm::Autoria autoria = cm::autoriaDe(m, _e.nomeDoContato, _e.contaLumora);

    auto* fora = new QHBoxLayout(this);
    fora->setContentsMargins(12, _e.iniciaBloco ? 6 : 1, 12, 1);
    fora->setSpacing(6);
    if (!cliente) fora->addStretch(1);
    if (daIa) fora->addWidget(new AvatarDaIa(28, this), 0, Qt::AlignTop);

    auto* coluna = new QVBoxLayout;
    coluna->setSpacing(2);
    auto* balao = new QFrame(this);
    balao->setObjectName(u"corpo-do-balao"_s);
    balao->setMaximumWidth(460);
    const QColor fundo =
        cliente ? cores.containerMaisAlto : (tm.escuro() ? QColor(0xFF1F4E3D) : QColor(0xFFD9FDD3));
    balao->setStyleSheet(u"QFrame#corpo-do-balao{background:%1;border-radius:12px;}"_s.arg(tema::css(fundo)));
    auto* corpo = new QVBoxLayout(balao);
    corpo->setContentsMargins(10, 6, 10, 6);
    corpo->setSpacing(4);

    if (autoria.mostrar && _e.iniciaBloco) {
        auto* autor = componentes::textoSimples(
            autoria.nome, 12, QColor::fromRgba(visual_mensagens::corDoContato(daIa ? u"ia"_s : m.por_id)),
            true);
        autor->setObjectName(u"autor-da-mensagem"_s);
        corpo->addWidget(autor);
    }
    if (!m.responde_a.isEmpty()) {
        auto* citada = new QFrame(balao);
        citada->setObjectName(u"citada-"_s + m.id);
        citada->setStyleSheet(u"QFrame#%1{background:%2;border-left:3px solid %3;border-radius:4px;}"_s.arg(
            citada->objectName(), tema::css(componentes::comAlfa(cores.naSuperficie, 0.06)),
            tema::css(QColor::fromRgba(cm::kVerdeDaCitacao))));
        auto* cl = new QVBoxLayout(citada);
        cl->setContentsMargins(8, 4, 8, 4);
        const QString previa = _e.citada ? _e.citada->previa() : idioma::t(u"Mensagem citada"_s);
        auto* p = componentes::rotuloDeTexto(QString(), citada);
        p->setObjectName(u"texto-citado"_s);
        // At most two lines.
        const QFontMetrics fm(p->font());
        p->setText(fm.elidedText(previa, Qt::ElideRight, 2 * 380));
        p->setWordWrap(true);
        p->setMaximumHeight(fm.lineSpacing() * 2 + 2);
        cl->addWidget(p);
        corpo->addWidget(citada);
    }
    // A hidden message's medium is neither fetched nor drawn: the controller never hands out
    // the media of improper content, and the cover reveals only its text.
    const bool comMidia = !m.midia_id.isEmpty() && _e.conta;
    if (comMidia && !m.conteudoOcultado()) {
        _midia = new MidiaDoBalao(_e.controle, m, balao, _e.fabricaDeTocador);
        corpo->addWidget(_midia);
    }
    if (const QString meta = cm::rotuloDoTipoMeta(m.tipo); !meta.isEmpty()) {
        auto* r = componentes::textoSimples(meta, 12, cores.primaria, true);
        r->setObjectName(u"mensagens-rotulo-"_s + m.tipo);
        corpo->addWidget(r);
    }
    if (m.tipo == u"template")
        corpo->addWidget(componentes::textoSimples(idioma::t(u"Modelo"_s), 12, cores.primaria, true));
    if (m.conteudoOcultado()) {
        corpo->addWidget(new ConteudoOcultado(m.texto, balao));
    } else if (!m.texto.isEmpty()) {
        QLabel* t = texto(m.tipo == u"location" ? u"📍 "_s + m.texto : m.texto, balao);
        t->setObjectName(u"texto-da-mensagem"_s);
        t->setTextInteractionFlags(Qt::TextSelectableByMouse);
        corpo->addWidget(t);
    }
    if (cm::semConteudoVisivel(m)) {
        auto* p = componentes::rotuloDeTexto(idioma::t(u"Mensagem que o Lumora ainda não mostra"_s), balao);
        p->setObjectName(u"mensagem-sem-conteudo"_s);
        QFont f = p->font();
        f.setItalic(true);
        p->setFont(f);
        corpo->addWidget(p);
    }
    if (_e.aoVerificarEnvio) {
        auto* b =
            componentes::botao(envio_chatwoot_textos::textoEnvioSite(u"Verificar envio"_s), nullptr, balao);
        b->setObjectName(u"verificar-"_s + m.id);
        connect(b, &QPushButton::clicked, this, [f = _e.aoVerificarEnvio] { f(); });
        corpo->addWidget(b, 0, Qt::AlignLeft);
    }
    if (!m.erro.isEmpty()) {
        auto* e = componentes::textoSimples(m.erro, 12, cores.erro);
        e->setObjectName(u"erro-da-mensagem"_s);
        e->setWordWrap(true);
        corpo->addWidget(e);
    }

    auto* hora = new QHBoxLayout;
    hora->setSpacing(4);
    hora->addStretch(1);
    const QColor mudo = cores.naSuperficieVariante;
    if (_e.fixada) hora->addWidget(componentes::iconeFixo(u"fixar"_s, mudo, 12));
    QStringList partes;
    if (daIa) partes << u"🤖 "_s + idioma::t(u"IA"_s);
    if (m.origem == u"eco") partes << idioma::t(u"pelo celular"_s);
    partes << visual_mensagens::horaCurtaDe(m.ts);
    auto* h = componentes::textoSimples(partes.join(u" · "_s), 11, mudo);
    h->setObjectName(u"hora-da-mensagem"_s);
    hora->addWidget(h);
    if (const auto t = tique()) hora->addWidget(new Tique(*t, balao));
    corpo->addLayout(hora);
    coluna->addWidget(balao);

    if (const QString r = cm::textoDasReacoes(m); !r.isEmpty()) {
        auto* chip = componentes::rotuloDeTexto(r, this);
        chip->setObjectName(u"mensagem-reacoes-"_s + m.id);
        chip->setStyleSheet(u"QLabel{background:%1;border-radius:9px;padding:1px 6px;}"_s.arg(
            tema::css(cores.containerMaisAlto)));
        coluna->addWidget(chip, 0, cliente ? Qt::AlignLeft : Qt::AlignRight);
    }

    if (_temFerramentas()) {
        _mais = componentes::botaoDeIcone(u"pontos"_s, idioma::t(u"Mais"_s), this);
        _mais->setObjectName(u"mensagem-menu-"_s + m.id);
        QSizePolicy sp = _mais->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        _mais->setSizePolicy(sp);
        _mais->setVisible(false);
        connect(_mais, &QToolButton::clicked, this,
                [this] { abrirMenu(_mais->mapToGlobal(QPoint(_mais->width(), 0))); });
    }
    if (cliente) {
        fora->addLayout(coluna, 0);
        if (_mais) fora->addWidget(_mais, 0, Qt::AlignVCenter);
        fora->addStretch(1);
    } else {
        if (_mais) fora->addWidget(_mais, 0, Qt::AlignVCenter);
        fora->addLayout(coluna, 0);
    }
}

void BalaoDeMensagem::enterEvent(QEnterEvent* evento) {
    QWidget::enterEvent(evento);
    if (_mais) _mais->setVisible(true);
}

void BalaoDeMensagem::leaveEvent(QEvent* evento) {
    QWidget::leaveEvent(evento);
    if (_mais) _mais->setVisible(false);
}

void BalaoDeMensagem::contextMenuEvent(QContextMenuEvent* evento) {
    abrirMenu(evento->globalPos());
    evento->accept();
}

void BalaoDeMensagem::abrirMenu(QPoint naTela) {
    const QStringList entradas = entradasDoMenu();
    if (entradas.isEmpty()) return;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(240);
    menu->setMaximumWidth(360);
    menu->setStyleSheet(tema::atual().estiloDeMenu());
    if (_e.aoEscolherReacao) {
        auto* barra = menu->addAction(u"👍 ❤️ 😂 😮 😢 🙏  +"_s);
        barra->setEnabled(false);
        for (const QString& e : {u"👍"_s, u"❤️"_s, u"😂"_s, u"😮"_s, u"😢"_s, u"🙏"_s})
            menu->addAction(e)->setData(QString(u"emoji:"_s + e));
        menu->addSeparator();
    }
    for (const QString& v : entradas) {
        QString rotulo;
        if (v == u"nota") rotulo = idioma::t(u"Nota interna"_s);
        if (v == u"fixar")
            rotulo = acoes_conversa_textos::textoAcaoMensagem(_e.fixada ? u"Desafixar neste aparelho"_s
                                                                        : u"Fixar neste aparelho"_s);
        if (v == u"encaminhar") rotulo = acoes_conversa_textos::textoAcaoMensagem(u"Encaminhar"_s);
        if (v == u"reagir") rotulo = acoes_conversa_textos::textoAcaoMensagem(u"Reagir"_s);
        if (v == u"responder") rotulo = idioma::t(u"Responder"_s);
        if (v == u"copiar") rotulo = idioma::t(u"Copiar"_s);
        menu->addAction(rotulo)->setData(v);
    }
    QPointer<BalaoDeMensagem> eu(this);
    connect(menu, &QMenu::triggered, this, [eu, naTela](QAction* a) {
        if (eu) eu->escolher(a->data().toString(), naTela);
    });
    menu->popup(naTela);
}

void BalaoDeMensagem::escolher(const QString& valor, QPoint ponto) {
    if (!_e.controle || !_e.controle->atual()) return;
    if (valor.startsWith(u"emoji:")) {
        if (_e.aoEscolherReacao) _e.aoEscolherReacao(valor.mid(6));
    } else if (valor == u"nota") {
        if (_e.aoNotaInterna) _e.aoNotaInterna();
    } else if (valor == u"fixar") {
        if (_e.aoFixar) _e.aoFixar();
    } else if (valor == u"encaminhar") {
        if (_e.aoEncaminhar) _e.aoEncaminhar();
    } else if (valor == u"responder") {
        if (_e.aoResponder) _e.aoResponder();
    } else if (valor == u"reagir") {
        if (_e.aoReagirNoPonto)
            _e.aoReagirNoPonto(ponto);
        else if (_e.aoReagir)
            _e.aoReagir();
    } else if (valor == u"copiar") {
        if (!_e.mensagem.texto.isEmpty() && !_e.mensagem.conteudoOcultado())
            QApplication::clipboard()->setText(_e.mensagem.texto);
    }
}
