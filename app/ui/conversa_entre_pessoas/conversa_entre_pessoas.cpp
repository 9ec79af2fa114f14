#include "ui/conversa_entre_pessoas/conversa_entre_pessoas.h"

#include "core/base/relogio.h"
#include "core/texto/idioma.h"
#include "plataforma/recursos.h"
#include "ui/base/avatares.h"
#include "ui/base/pontos_da_conversa.h"
#include "ui/base/tema.h"
#include "ui/conversa_entre_pessoas/balao_da_conversa.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace conversa_entre_pessoas {

CorpoComHora disporCorpoComHora(QSize corpo, QSize hora, QSize minimo, QSize maximo) {
    // The children were measured against the loosened limits; only the sum is clamped.
    const QSize natural(std::max(corpo.width(), hora.width()),
                        corpo.height() + hora.height() + kEspacoAteAHora);
    CorpoComHora r;
    r.tamanho = natural.expandedTo(minimo).boundedTo(maximo);
    r.posicaoDoCorpo = QPointF(0, 0);
    r.posicaoDaHora = QPointF(r.tamanho.width() - hora.width(), corpo.height() + kEspacoAteAHora);
    return r;
}

QPolygonF caudaDoBalao(qreal largura, bool proprio) {
    const qreal x0 = proprio ? largura : 0;
    return QPolygonF({QPointF(x0, 0), QPointF(proprio ? x0 + 6 : x0 - 6, 0), QPointF(x0, 9)});
}

void pintarCaudaDoBalao(QPainter& p, qreal largura, const QColor& cor, bool proprio) {
    QPainterPath caminho;
    caminho.addPolygon(caudaDoBalao(largura, proprio));
    caminho.closeSubpath();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(caminho, cor);
    p.restore();
}

FormasDoPadrao formasDoPadrao(QSizeF tamanho) {
    FormasDoPadrao f;
    for (qreal y = 12; y < tamanho.height(); y += 44)
        for (qreal x = 12; x < tamanho.width(); x += 44) {
            f.circulos << QPointF(x, y);
            f.linhas << QLineF(x + 12, y + 12, x + 16, y + 16);
        }
    return f;
}

void pintarPadraoDaConversa(QPainter& p, QSizeF tamanho, const QColor& cor) {
    const FormasDoPadrao f = formasDoPadrao(tamanho);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(cor, 1));
    p.setBrush(Qt::NoBrush);
    for (const QPointF& c : f.circulos)
        p.drawEllipse(c, kRaioDoPadrao, kRaioDoPadrao);
    for (const QLineF& l : f.linhas)
        p.drawLine(l);
    p.restore();
}

void pintarFundoDaConversa(QPainter& p, QSizeF tamanho, const QColor& superficie, const QColor& primaria) {
    p.fillRect(QRectF(QPointF(0, 0), tamanho), superficie);
    QColor padrao = primaria;
    padrao.setAlphaF(0.045f);
    pintarPadraoDaConversa(p, tamanho, padrao);
}

bool RolagemDaConversa::rolou(std::optional<qreal> deslocamento) {
    const bool longe = deslocamento && *deslocamento > kLonge;
    if (longe == _longe && (longe || _novas == 0)) return false;
    _longe = longe;
    if (!longe) _novas = 0;
    return true;
}

bool RolagemDaConversa::chegou(const ItemDaConversa& item) {
    if (!_longe) return true;
    if (!item.minha && !item.sistema) ++_novas;
    return false;
}

QString rotuloDoDia(const QDate& dia, const QDate& hoje) {
    if (dia == hoje) return idioma::t(u"Hoje"_s);
    if (dia == hoje.addDays(-1)) return idioma::t(u"Ontem"_s);
    return QLocale().toString(dia, u"d MMM yyyy"_s);
}

QString rotuloDasNaoLidas(int naoLidas) {
    return QString::number(naoLidas) + u' ' +
           idioma::t(naoLidas == 1 ? u"mensagem não lida"_s : u"mensagens não lidas"_s);
}

} // namespace conversa_entre_pessoas

// ---- Separator

SeparadorDaConversa::SeparadorDaConversa(const QString& rotulo, QWidget* pai) : QWidget(pai) {
    const tema::Cores& c = tema::atual().cores();
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 10, 0, 10);
    _rotulo = new QLabel(rotulo, this);
    _rotulo->setObjectName(u"conversa-separador"_s);
    _rotulo->setTextFormat(Qt::PlainText);
    QFont f = _rotulo->font();
    f.setPixelSize(11);
    _rotulo->setFont(f);
    _rotulo->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 5px 12px; }"_s.arg(
            c.containerMaisAlto.name(QColor::HexArgb), c.naSuperficieVariante.name(QColor::HexArgb)));
    l->addStretch();
    l->addWidget(_rotulo);
    l->addStretch();
}

QString SeparadorDaConversa::rotulo() const {
    return _rotulo->text();
}

// ---- The timeline

namespace {

QWidget* linhaDeAtividade(const AtividadeDaConversa& a) {
    auto* corpo = new QWidget;
    auto* l = new QHBoxLayout(corpo);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    l->addWidget(new PontosDaConversa(corpo), 0, Qt::AlignVCenter);
    auto* t = new QLabel(a.texto, corpo);
    t->setObjectName(u"conversa-atividade-texto"_s);
    t->setTextFormat(Qt::PlainText);
    t->setWordWrap(true);
    t->setFont(tema::atual().fonte(tema::Papel::legenda));
    l->addWidget(t, 1);
    EntradasDaConversa e;
    e.corpo = corpo;
    e.inicioDeBloco = true;
    e.ia = a.ia;
    if (a.ia) e.avatar = new AvatarDaIa(28);
    auto* b = new BalaoDaConversa(std::move(e));
    b->setObjectName(u"conversa-atividade"_s);
    return b;
}

} // namespace

ConversaEntrePessoas::ConversaEntrePessoas(QWidget* pai) : QWidget(pai) {
    setObjectName(u"conversa-entre-pessoas"_s);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    _area = new QScrollArea(this);
    _area->setObjectName(u"conversa-lista"_s);
    _area->setFrameShape(QFrame::NoFrame);
    _area->setWidgetResizable(true);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _conteudo = new QWidget;
    _conteudo->setObjectName(u"conversa-conteudo"_s);
    _coluna = new QVBoxLayout(_conteudo);
    _coluna->setContentsMargins(10, 8, 10, 12);
    _coluna->setSpacing(0);
    _coluna->addStretch(1);
    _area->setWidget(_conteudo);
    l->addWidget(_area);
    connect(_area->verticalScrollBar(), &QScrollBar::valueChanged, this, &ConversaEntrePessoas::_rolou);
    // Content growing at the bottom while the person is there keeps them there.
    connect(_area->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximo) {
        if (!_rolagem.longe()) _area->verticalScrollBar()->setValue(maximo);
    });

    _ultima = new QToolButton(this);
    _ultima->setObjectName(u"conversa-ultima"_s);
    _ultima->setToolTip(idioma::t(u"Ir para a última mensagem"_s));
    _ultima->setFixedSize(40, 40);
    _ultima->hide();
    _selo = new QLabel(_ultima);
    _selo->setObjectName(u"conversa-ultima-novas"_s);
    _selo->setAlignment(Qt::AlignCenter);
    _selo->hide();
    _estilizarBotao();
    connect(_ultima, &QToolButton::clicked, this, [this] {
        auto* a = new QPropertyAnimation(_area->verticalScrollBar(), "value", this);
        a->setDuration(220);
        a->setEasingCurve(QEasingCurve::OutCubic);
        a->setEndValue(_area->verticalScrollBar()->maximum());
        a->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

ConversaEntrePessoas::~ConversaEntrePessoas() = default;

void ConversaEntrePessoas::_estilizarBotao() {
    const tema::Cores& c = tema::atual().cores();
    _ultima->setIcon(recursos::iconeDaInterface(u"seta_baixo"_s, c.naSuperficie));
    _ultima->setStyleSheet(
        u"QToolButton { background: %1; border-radius: 20px; border: 1px solid %2; }"_s.arg(
            c.containerMaisAlto.name(QColor::HexArgb), c.contornoVariante.name(QColor::HexArgb)));
    _selo->setStyleSheet(
        u"QLabel { background: %1; color: %2; border-radius: 8px; padding: 0 4px; font-size: 10px; }"_s.arg(
            c.primaria.name(QColor::HexArgb), c.naPrimaria.name(QColor::HexArgb)));
}

bool ConversaEntrePessoas::event(QEvent* e) {
    // A theme change: the bubbles took their colours when built.
    if ((e->type() == QEvent::ApplicationPaletteChange || e->type() == QEvent::PaletteChange) &&
        !_reconstrucaoPendente) {
        _reconstrucaoPendente = true;
        QTimer::singleShot(0, this, &ConversaEntrePessoas::_reconstruir);
    }
    return QWidget::event(e);
}

void ConversaEntrePessoas::_reconstruir() {
    _reconstrucaoPendente = false;
    _estilizarBotao();
    if (!_construtor) return;
    _chaves.clear();
    const int longe = deslocamento();
    definir(_itens, _construtor, _assinatura, _primeiraNaoLida, _naoLidas, _atividadeDada);
    if (_rolagem.longe()) rolarPara(longe);
    update();
}

void ConversaEntrePessoas::definirVazio(QWidget* vazio) {
    if (_vazio) _vazio->deleteLater();
    _vazio = vazio;
    if (_vazio) {
        _vazio->setParent(this);
        layout()->addWidget(_vazio);
    }
    _area->setVisible(!_vazio || !_itens.isEmpty() || _atividade);
    if (_vazio) _vazio->setVisible(!_area->isVisible());
}

int ConversaEntrePessoas::deslocamento() const {
    const QScrollBar* b = _area->verticalScrollBar();
    return b->maximum() - b->value();
}

void ConversaEntrePessoas::rolarPara(int px) {
    QScrollBar* b = _area->verticalScrollBar();
    b->setValue(b->maximum() - px);
}

void ConversaEntrePessoas::definir(QList<ItemDaConversa> itens, Construtor construtor, Assinatura assinatura,
                                   std::optional<QString> primeiraNaoLida, int naoLidas,
                                   std::optional<AtividadeDaConversa> atividade) {
    _construtor = construtor;
    _assinatura = assinatura;
    _primeiraNaoLida = primeiraNaoLida;
    _naoLidas = naoLidas;
    _atividadeDada = atividade;
    const QList<ItemDaConversa> antes = std::exchange(_itens, std::move(itens));
    const QDate hoje = relogio::agora().toLocalTime().date();
    QHash<QString, QWidget*> novas;
    QHash<QString, QString> chaves;
    for (int i = 0; i < _itens.size(); ++i) {
        const ItemDaConversa& item = _itens.at(i);
        const std::optional<ItemDaConversa> anterior = i > 0 ? std::optional(_itens.at(i - 1)) : std::nullopt;
        const bool dia = !anterior || !conversa_entre_pessoas::mesmoDia(anterior->criadaEm, item.criadaEm);
        const bool divisor = naoLidas > 0 && primeiraNaoLida == item.mensagemId;
        const bool bloco = conversa_entre_pessoas::iniciaBloco(item, anterior);
        const QString chave =
            (assinatura ? assinatura(i) : QString()) + u'|' + QString::number(bloco) +
            (dia ? u"|d"_s + conversa_entre_pessoas::rotuloDoDia(item.criadaEm.toLocalTime().date(), hoje)
                 : QString()) +
            (divisor ? u"|n"_s + QString::number(naoLidas) : QString());
        QWidget* linha = _linhas.take(item.mensagemId);
        if (linha && _chaves.value(item.mensagemId) != chave) {
            delete linha;
            linha = nullptr;
        }
        if (!linha) {
            linha = new QWidget(_conteudo);
            linha->setObjectName(u"linha-"_s + item.mensagemId);
            auto* l = new QVBoxLayout(linha);
            l->setContentsMargins(0, 0, 0, 0);
            l->setSpacing(0);
            if (dia)
                l->addWidget(new SeparadorDaConversa(
                    conversa_entre_pessoas::rotuloDoDia(item.criadaEm.toLocalTime().date(), hoje), linha));
            if (divisor) {
                auto* d = new SeparadorDaConversa(conversa_entre_pessoas::rotuloDasNaoLidas(naoLidas), linha);
                d->setObjectName(u"conversa-nao-lidas"_s);
                l->addWidget(d);
            }
            if (QWidget* v = construtor(i, bloco)) {
                v->setParent(linha);
                l->addWidget(v);
            }
            ++_construidas;
        }
        novas.insert(item.mensagemId, linha);
        chaves.insert(item.mensagemId, chave);
        // Rows keep their place; only a row out of order moves (the stretch stays first).
        if (_coluna->indexOf(linha) != i + 1) {
            _coluna->removeWidget(linha);
            _coluna->insertWidget(i + 1, linha);
        }
    }
    qDeleteAll(_linhas);
    _linhas = std::move(novas);
    _chaves = std::move(chaves);
    if (_atividade) {
        delete _atividade;
        _atividade = nullptr;
    }
    if (atividade) {
        _atividade = linhaDeAtividade(*atividade);
        _atividade->setParent(_conteudo);
        _coluna->addWidget(_atividade);
    }
    _area->setVisible(!_vazio || !_itens.isEmpty() || _atividade);
    if (_vazio) _vazio->setVisible(!_area->isVisible());

    // Following the newest message.
    if (antes.isEmpty() || _itens.isEmpty()) return;
    const QString antiga = antes.last().mensagemId;
    if (antiga == _itens.last().mensagemId) return;
    qsizetype p = -1;
    for (qsizetype i = _itens.size() - 1; i >= 0; --i)
        if (_itens.at(i).mensagemId == antiga) {
            p = i;
            break;
        }
    if (_rolagem.longe()) {
        if (p < 0) return;
        for (qsizetype i = p + 1; i < _itens.size(); ++i)
            _rolagem.chegou(_itens.at(i));
        _atualizarBotao();
        return;
    }
    // After the next frame, when the new rows have their height.
    QPointer<ConversaEntrePessoas> eu(this);
    QTimer::singleShot(0, this, [eu] {
        if (eu && eu->isVisible()) eu->rolarPara(0);
    });
}

void ConversaEntrePessoas::_rolou() {
    if (_rolagem.rolou(qreal(deslocamento()))) _atualizarBotao();
}

void ConversaEntrePessoas::_atualizarBotao() {
    _ultima->setVisible(_rolagem.longe());
    _selo->setText(QString::number(_rolagem.novas()));
    _selo->setVisible(_rolagem.novas() > 0);
    _selo->adjustSize();
    _selo->move(_ultima->width() - _selo->width(), 0);
    _posicionarBotao();
    _ultima->raise();
}

void ConversaEntrePessoas::_posicionarBotao() {
    _ultima->move(width() - 12 - _ultima->width(), height() - 12 - _ultima->height());
}

void ConversaEntrePessoas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _posicionarBotao();
}

void ConversaEntrePessoas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tema::Cores& c = tema::atual().cores();
    conversa_entre_pessoas::pintarFundoDaConversa(p, size(), c.containerMaisBaixo, c.primaria);
}
