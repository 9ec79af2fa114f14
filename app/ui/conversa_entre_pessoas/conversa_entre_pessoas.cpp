/*
 * Shows a conversation as a scrolling list that builds widgets just for the rows near the view,
 * and holds the drawing and label helpers its bubbles use. definir stores the entries with their
 * day and block flags, then _preencherDe computes the row tops from measured or estimated heights,
 * builds and measures the rows in the window, and repeats until the heights settle or the rounds
 * run out. Scrolling, resizing and rows asking for another size lead back to the same fill. The
 * scroll state in _rolagem decides whether the view sticks to the newest message or keeps an
 * anchor row in place and counts arrivals.
 */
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
    // The upper limit is applied last and wins over the lower one. The time is aligned to the
    // final width, not to the body's: with loose limits a body of 100 and a time of 30 give x 70,
    // while a body of 20 is widened to 30 with the time at x 0. Its vertical place follows the
    // body's height even when the total was clamped.
    r.tamanho = natural.expandedTo(minimo).boundedTo(maximo);
    r.posicaoDoCorpo = QPointF(0, 0);
    r.posicaoDaHora = QPointF(r.tamanho.width() - hora.width(), corpo.height() + kEspacoAteAHora);
    return r;
}

QPolygonF caudaDoBalao(qreal largura, bool proprio) {
    // The tail is a triangle reaching 6 out from the top corner and 9 down the side: at width 100
    // an own tail has the points (100, 0), (106, 0) and (100, 9). The 6 has to agree with
    // BalaoDaConversa::kCauda, the room bubbles keep for it.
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
    // The grid steps by 44 from 12, pairing a circle with a short diagonal stroke. An area of 100
    // by 60 gets x 12 and 56 and y 12 and 56, so four pairs; a side of 12 or less gives none.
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
    // No offset counts as being at the bottom. The result tells the caller whether the button
    // needs drawing again: staying far changes nothing, while leaving or reaching the bottom does,
    // and reaching it clears the count.
    const bool longe = deslocamento && *deslocamento > kLonge;
    if (longe == _longe && (longe || _novas == 0)) return false;
    _longe = longe;
    if (!longe) _novas = 0;
    return true;
}

bool RolagemDaConversa::chegou(const ItemDaConversa& item) {
    // True means the view is near the end and may follow the entry. Otherwise the entry is counted
    // for the badge, unless it is an own or a system one.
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
    // An ordinary bubble on the other side, without time or actions. It is returned without a
    // parent, and definir gives it one.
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
    // The content's height is the sum of the rows' heights, built or not: placed by hand.
    _area->setWidgetResizable(false);
    _area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _area->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    _conteudo = new QWidget;
    _conteudo->setObjectName(u"conversa-conteudo"_s);
    _area->setWidget(_conteudo);
    _area->viewport()->installEventFilter(this);
    l->addWidget(_area);
    connect(_area->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // The order matters: _rolou refreshes longe() from the new offset first, because a fill
        // that still took the view to be at the bottom would scroll it back there. Changes made by
        // the fill itself arrive while _preenchendo is set and start no other.
        _rolou();
        if (!_preenchendo) _preencher();
    });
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
        // The flag folds a burst of palette events into one rebuild, which runs from the event
        // loop and not while the event is being delivered.
        _reconstrucaoPendente = true;
        QTimer::singleShot(0, this, &ConversaEntrePessoas::_reconstruir);
    }
    return QWidget::event(e);
}

bool ConversaEntrePessoas::eventFilter(QObject* o, QEvent* e) {
    // The view's width or height changed, or a row's content asks for another size (a
    // picture that arrived, a chip that grew): place the window again.
    const bool vista = o == _area->viewport() && e->type() == QEvent::Resize;
    // The top widget also has _conteudo as parent, so its layout requests count here too. Showing
    // or hiding it matters because a hidden one takes no height.
    const bool linha = e->type() == QEvent::LayoutRequest && o->parent() == _conteudo;
    const bool topo = o == _topo && (e->type() == QEvent::ShowToParent || e->type() == QEvent::HideToParent);
    if ((vista || linha || topo) && !_preenchimentoPendente) {
        _preenchimentoPendente = true;
        QTimer::singleShot(0, this, [this] {
            _preenchimentoPendente = false;
            _preencher();
        });
    }
    return QWidget::eventFilter(o, e);
}

void ConversaEntrePessoas::_reconstruir() {
    _reconstrucaoPendente = false;
    _estilizarBotao();
    if (!_construtor) return;
    // With no stored key, the rows in the window look outdated and are built again in the new
    // colours, while the measured heights stay as starting values. The last entry is unchanged, so
    // definir does not scroll to the end.
    _chaves.clear();
    definir(_itens, _construtor, _assinatura, _primeiraNaoLida, _naoLidas, _atividadeDada);
    update();
}

void ConversaEntrePessoas::definirVazio(QWidget* vazio) {
    if (_vazio) _vazio->deleteLater();
    _vazio = vazio;
    if (_vazio) {
        _vazio->setParent(this);
        layout()->addWidget(_vazio);
    }
    // The list gives way to the empty view only when that view exists and there is neither an
    // entry nor an activity row.
    _area->setVisible(!_vazio || !_itens.isEmpty() || _atividade);
    if (_vazio) _vazio->setVisible(!_area->isVisible());
}

void ConversaEntrePessoas::definirTopo(QWidget* topo) {
    if (_topo == topo) return;
    if (_topo) {
        // The previous widget is hidden and no longer watched, but it stays a child of _conteudo
        // and is not deleted here.
        _topo->removeEventFilter(this);
        _topo->hide();
    }
    _topo = topo;
    if (_topo) {
        _topo->setParent(_conteudo);
        _topo->installEventFilter(this);
    }
    _preencher();
}

int ConversaEntrePessoas::deslocamento() const {
    const QScrollBar* b = _area->verticalScrollBar();
    // Measured from the bottom, so 0 is the newest message: maximum 1000 and value 880 give 120.
    // rolarPara takes the same measure.
    return b->maximum() - b->value();
}

void ConversaEntrePessoas::rolarPara(int px) {
    QScrollBar* b = _area->verticalScrollBar();
    b->setValue(b->maximum() - px);
}

namespace {
constexpr int kAcima = 8;   // above the first row
constexpr int kAbaixo = 12; // below the last one
constexpr int kLado = 10;   // left and right of every row
} // namespace

int ConversaEntrePessoas::_larguraDaLinha() const {
    return std::max(0, _area->viewport()->width() - 2 * kLado);
}

int ConversaEntrePessoas::_alturaDe(int i) const {
    // A row not measured yet takes the estimate, so the scroll range is approximate until the row
    // comes near the view.
    return _alturas.value(_itens.at(i).mensagemId, _estimativa);
}

int ConversaEntrePessoas::_medir(QWidget* linha) const {
    // The row is polished first, since a style sheet can change fonts and paddings and so the
    // height. heightForWidth can still answer -1, and then the size hint is used.
    linha->ensurePolished();
    int h = linha->hasHeightForWidth() ? linha->heightForWidth(_larguraDaLinha()) : -1;
    if (h < 0) h = linha->sizeHint().height();
    return std::clamp(h, linha->minimumHeight(), linha->maximumHeight());
}

void ConversaEntrePessoas::_calcularTopos() {
    const int n = int(_itens.size());
    // One entry more than there are rows: the last holds the bottom of the last row, where the
    // activity row goes. Heights 50, 70 and 60 without top or activity give 8, 58, 128 and 188,
    // and a content height of 200; in a view 300 high the 100 left over push the tops to 108, 158,
    // 228 and 288.
    _topos.resize(n + 1);
    _alturaDoTopo = _topo && !_topo->isHidden() ? _medir(_topo) : 0;
    int y = kAcima + _alturaDoTopo;
    for (int i = 0; i < n; ++i) {
        _topos[i] = y;
        y += _alturaDe(i);
    }
    _topos[n] = y;
    _alturaDaAtividade = _atividade ? _medir(_atividade) : 0;
    y += _alturaDaAtividade + kAbaixo;
    // Fewer rows than the view holds sit at its bottom, next to the composer.
    const int folga = std::max(0, _area->viewport()->height() - y);
    if (folga > 0)
        for (int& t : _topos)
            t += folga;
    _alturaDoConteudo = y + folga;
}

std::optional<ConversaEntrePessoas::Ancora> ConversaEntrePessoas::_ancoraAtual() const {
    if (_itens.isEmpty() || _topos.size() != _itens.size() + 1) return std::nullopt;
    const int v = _area->verticalScrollBar()->value();
    // The first row whose bottom is below the top of the view.
    const auto fim = std::upper_bound(_topos.cbegin() + 1, _topos.cend(), v);
    const qsizetype i = fim - (_topos.cbegin() + 1);
    if (i >= _itens.size()) return std::nullopt;
    return Ancora{_itens.at(i).mensagemId, _topos.at(i) - v};
}

QString ConversaEntrePessoas::_chaveDe(int i, const QDate& hoje) const {
    const ItemDaConversa& item = _itens.at(i);
    // The key folds what the row shows into a text, and _preencherDe builds the row again when it
    // differs. The day enters as its label, so a row drawn under "Hoje" is replaced at the first
    // fill after the date turns it into "Ontem".
    QString chave = (_assinatura ? _assinatura(i) : QString()) + u'|' + QString::number(_blocos.at(i));
    if (_dias.at(i))
        chave += u"|d"_s + conversa_entre_pessoas::rotuloDoDia(item.criadaEm.toLocalTime().date(), hoje);
    if (_naoLidas > 0 && _primeiraNaoLida == item.mensagemId) chave += u"|n"_s + QString::number(_naoLidas);
    return chave;
}

QWidget* ConversaEntrePessoas::_construirLinha(int i) {
    const ItemDaConversa& item = _itens.at(i);
    const QDate hoje = relogio::agora().toLocalTime().date();
    auto* linha = new QWidget(_conteudo);
    linha->setObjectName(u"linha-"_s + item.mensagemId);
    auto* l = new QVBoxLayout(linha);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    if (_dias.at(i))
        l->addWidget(new SeparadorDaConversa(
            conversa_entre_pessoas::rotuloDoDia(item.criadaEm.toLocalTime().date(), hoje), linha));
    if (_naoLidas > 0 && _primeiraNaoLida == item.mensagemId) {
        auto* d = new SeparadorDaConversa(conversa_entre_pessoas::rotuloDasNaoLidas(_naoLidas), linha);
        d->setObjectName(u"conversa-nao-lidas"_s);
        l->addWidget(d);
    }
    if (QWidget* v = _construtor ? _construtor(i, _blocos.at(i)) : nullptr) {
        v->setParent(linha);
        l->addWidget(v);
    }
    linha->installEventFilter(this);
    ++_construidas;
    return linha;
}

void ConversaEntrePessoas::_preencher() {
    _preencherDe(_ancoraAtual());
}

void ConversaEntrePessoas::_preencherDe(std::optional<Ancora> ancora) {
    // Setting the scroll bar below emits valueChanged, and the guard stops that from starting a
    // fill inside a fill.
    if (_preenchendo) return;
    _preenchendo = true;
    QScrollBar* barra = _area->verticalScrollBar();
    const int largura = _larguraDaLinha();
    if (largura != _larguraMedida) {
        // Heights measured at another width are not heights any more; their mean stays the
        // estimate until rows are measured again.
        _alturas.clear();
        _somaMedida = 0;
        _larguraMedida = largura;
    }
    const QDate hoje = relogio::agora().toLocalTime().date();
    const int n = int(_itens.size());
    int primeira = 0;
    int ultima = -1;
    // Building and measuring can change the heights and so the window: a few rounds settle it.
    for (int volta = 0; volta < 6; ++volta) {
        _calcularTopos();
        // The resize updates the scroll range, so it has to come before the bar is set; a value
        // past the old maximum would be cut.
        _conteudo->resize(_area->viewport()->width(), _alturaDoConteudo);
        if (!_rolagem.longe()) {
            barra->setValue(barra->maximum());
        } else if (ancora) {
            // The anchor is found by id, so entries inserted above it do not move what is being
            // read: a row that stood at -2 goes back to -2. If its message is gone, the bar stays
            // where it is.
            const int i = _indices.value(ancora->id, -1);
            if (i >= 0) barra->setValue(_topos.at(i) - ancora->acima);
        }
        const int v = barra->value();
        const int de = v - kMargem;
        const int ate = v + _area->viewport()->height() + kMargem;
        // The window runs from the first row ending below `de` to the last one starting above
        // `ate`. With tops 8, 58, 128 and 188, `de` 60 and `ate` 130 give rows 1 to 2. An empty
        // list has a single top and gives 0 to -1, so the loops over the window do not run.
        primeira = int(std::upper_bound(_topos.cbegin() + 1, _topos.cend(), de) - (_topos.cbegin() + 1));
        ultima = int(std::lower_bound(_topos.cbegin(), _topos.cend() - 1, ate) - _topos.cbegin()) - 1;
        bool mudou = false;
        for (int i = primeira; i <= ultima && i < n; ++i) {
            const QString& id = _itens.at(i).mensagemId;
            const QString chave = _chaveDe(i, hoje);
            QWidget* linha = _linhas.value(id);
            if (linha && _chaves.value(id) != chave) {
                linha->hide();
                linha->deleteLater();
                linha = nullptr;
            }
            if (!linha) {
                linha = _construirLinha(i);
                _linhas.insert(id, linha);
                _chaves.insert(id, chave);
            }
            const int h = _medir(linha);
            const auto medida = _alturas.constFind(id);
            if (medida == _alturas.cend() || *medida != h) {
                // The sum changes by the difference: a row going from 50 to 70 adds 20, so it is
                // not counted twice in the mean.
                _somaMedida += h - (medida == _alturas.cend() ? 0 : *medida);
                _alturas.insert(id, h);
                _estimativa = int(_somaMedida / _alturas.size());
                // A new height moves the tops of the rows after it, so another round is needed; a
                // round without changes ends the loop.
                mudou = true;
            }
        }
        if (!mudou) break;
    }
    // Rows outside the window go (later: one of them may be the one handling this event).
    for (auto it = _linhas.begin(); it != _linhas.end();) {
        // A message no longer in the list has no index, and -1 falls outside the window. When a
        // widget goes, its height stays in _alturas, so the tops do not shift.
        const int i = _indices.value(it.key(), -1);
        if (i >= primeira && i <= ultima) {
            ++it;
            continue;
        }
        (*it)->hide();
        (*it)->deleteLater();
        _chaves.remove(it.key());
        it = _linhas.erase(it);
    }
    for (int i = primeira; i <= ultima && i < n; ++i) {
        QWidget* linha = _linhas.value(_itens.at(i).mensagemId);
        linha->setGeometry(kLado, _topos.at(i), largura, _alturaDe(i));
        linha->show();
    }
    if (_atividade) {
        _atividade->setGeometry(kLado, _topos.at(n), largura, _alturaDaAtividade);
        _atividade->show();
    }
    if (_alturaDoTopo > 0) _topo->setGeometry(kLado, _topos.at(0) - _alturaDoTopo, largura, _alturaDoTopo);
    _preenchendo = false;
}

void ConversaEntrePessoas::definir(QList<ItemDaConversa> itens, Construtor construtor, Assinatura assinatura,
                                   std::optional<QString> primeiraNaoLida, int naoLidas,
                                   std::optional<AtividadeDaConversa> atividade) {
    // Taken before the entries are replaced, because the anchor pairs the old entries with the
    // tops computed for them.
    const std::optional<Ancora> ancora = _ancoraAtual();
    _construtor = construtor;
    _assinatura = assinatura;
    _primeiraNaoLida = primeiraNaoLida;
    _naoLidas = naoLidas;
    _atividadeDada = atividade;
    const QList<ItemDaConversa> antes = std::exchange(_itens, std::move(itens));
    const int n = int(_itens.size());
    _dias.resize(n);
    _blocos.resize(n);
    _indices.clear();
    _indices.reserve(n);
    // The day and block flags of an entry whose own fields and whose predecessor's are as
    // they were are kept: working out local days for every entry at every redraw costs more
    // than the redraw may take.
    const auto igual = [](const ItemDaConversa& a, const ItemDaConversa& b) {
        return a.mensagemId == b.mensagemId && a.autorId == b.autorId && a.criadaEm == b.criadaEm &&
               a.minha == b.minha && a.sistema == b.sistema;
    };
    QHash<QString, Marcas> marcas;
    marcas.reserve(n);
    for (int i = 0; i < n; ++i) {
        const ItemDaConversa& item = _itens.at(i);
        const ItemDaConversa* anterior = i > 0 ? &_itens.at(i - 1) : nullptr;
        const auto antes = _marcas.constFind(item.mensagemId);
        Marcas m;
        if (antes != _marcas.cend() && igual(antes->item, item) &&
            (anterior != nullptr) == antes->temAnterior && (!anterior || igual(antes->anterior, *anterior))) {
            m = *antes;
        } else {
            const std::optional<ItemDaConversa> a = anterior ? std::optional(*anterior) : std::nullopt;
            m.item = item;
            m.temAnterior = anterior != nullptr;
            if (anterior) m.anterior = *anterior;
            m.dia = !a || !conversa_entre_pessoas::mesmoDia(a->criadaEm, item.criadaEm);
            m.bloco = conversa_entre_pessoas::iniciaBloco(item, a);
        }
        _dias[i] = m.dia;
        _blocos[i] = m.bloco;
        _indices.insert(item.mensagemId, i);
        marcas.insert(item.mensagemId, std::move(m));
    }
    _marcas = std::move(marcas);
    if (_atividade) {
        delete _atividade;
        _atividade = nullptr;
    }
    if (atividade) {
        _atividade = linhaDeAtividade(*atividade);
        _atividade->setParent(_conteudo);
    }
    _area->setVisible(!_vazio || !_itens.isEmpty() || _atividade);
    if (_vazio) _vazio->setVisible(!_area->isVisible());
    _preencherDe(ancora);

    // Following the newest message.
    if (antes.isEmpty() || _itens.isEmpty()) return;
    const QString antiga = antes.last().mensagemId;
    // The same last message means there is nothing newer to follow, as after an edit or when older
    // entries are added above.
    if (antiga == _itens.last().mensagemId) return;
    const int p = _indices.value(antiga, -1);
    if (_rolagem.longe()) {
        // Without the old last message in the new list, it cannot be told which entries are new.
        // Otherwise those after it go to chegou: with it at index 4 among 7 entries, 5 and 6 do.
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
    // The badge is sized to its new text before it is moved, since its place at the button's right
    // edge depends on its width.
    _selo->adjustSize();
    _selo->move(_ultima->width() - _selo->width(), 0);
    _posicionarBotao();
    _ultima->raise();
}

void ConversaEntrePessoas::_posicionarBotao() {
    // Kept 12 from the right and bottom edges: in a list of 400 by 600 the 40 wide button lands at
    // (348, 548).
    _ultima->move(width() - 12 - _ultima->width(), height() - 12 - _ultima->height());
}

void ConversaEntrePessoas::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    _posicionarBotao();
}

void ConversaEntrePessoas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const tema::Cores& c = tema::atual().cores();
    // Painted on the widget behind the transparent scroll area, so the pattern stays still while
    // the rows scroll over it.
    conversa_entre_pessoas::pintarFundoDaConversa(p, size(), c.containerMaisBaixo, c.primaria);
}
