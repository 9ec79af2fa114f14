/*
 * Sorts a provider profile into a state, picks the models worth showing and draws both on a card
 * with its actions. _montar builds the content from the card's copy of the profile, the error, the
 * busy flag and a table of notices shared by all cards. atualizarParaTeste drives the refresh:
 * mark busy, rebuild, await the model list, keep the list or an error, rebuild. The functions in
 * cartao_provedor work on values alone and touch no widget.
 */
#include "ui/conta/cartao_provedor.h"

#include "core/app_state/ajustes/ajustes_da_conversa.h"
#include "core/app_state/provedores/provedores.h"
#include "core/base/assincrono.h"
#include "core/base/relogio.h"
#include "core/diagnostico/falha_de_sync.h"
#include "core/rede/transport_erro.h"
#include "core/texto/idioma.h"
#include "data/store_cofre.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/marca_provedor.h"
#include "ui/base/tema.h"
#include "ui/conta/bloco_de_versao_do_provedor.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

// fromUtf16 without a length reads up to the terminating zero, so this takes u"" literals or other
// zero-terminated text.
QString t(const char16_t* texto) {
    return idioma::t(QString::fromUtf16(texto));
}

// The last good refresh of each profile, as its card says it: the settings page builds its cards
// again when the models it brought change the profile, and the new card still tells the person.
QHash<QString, QString>& avisosDasAtualizacoes() {
    // Created at the first call and kept until the process ends, keyed by profile id. There is no
    // lock, so it belongs to the interface thread.
    static QHash<QString, QString> avisos;
    return avisos;
}

// A rounded pill: its symbol and label in its colour on the same colour at 12 %.
QWidget* pilula(const QString& texto, const QColor& cor, const QString& icone, const QString& nome) {
    auto* w = new QFrame;
    w->setObjectName(nome);
    QColor fundo = cor;
    fundo.setAlphaF(0.12);
    // The selector names the frame because QLabel is itself a QFrame: a bare QFrame rule would
    // also paint the background behind the icon and the text.
    w->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 9px; }").arg(nome, tema::css(fundo)));
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(7, 2, 9, 2);
    l->setSpacing(4);
    auto* simbolo = new QLabel;
    simbolo->setPixmap(recursos::iconeDaInterface(icone, cor).pixmap(13, 13));
    l->addWidget(simbolo);
    QLabel* rotulo = componentes::rotuloDeTexto(texto);
    rotulo->setObjectName(nome + u"Texto");
    rotulo->setStyleSheet(QStringLiteral("color: %1; font-size: %2pt; font-weight: 700;")
                              .arg(tema::css(cor))
                              .arg(tema::atual().fonte(tema::Papel::pilula).pointSizeF()));
    l->addWidget(rotulo);
    return w;
}

// A one-line label cut with an ellipsis at whatever width it gets.
class RotuloDeUmaLinha : public QLabel {
public:
    // Provider names come from the person or a server: plain text.
    RotuloDeUmaLinha() { setTextFormat(Qt::PlainText); }
    // QLabel would ask for the width of its text; 24 pixels lets a layout squeeze the label so
    // that the ellipsis comes into play.
    QSize minimumSizeHint() const override { return {24, QLabel::minimumSizeHint().height()}; }

protected:
    // The cut is made at paint time from the current width, so a resize needs no new text and
    // text() still returns the whole name. QLabel's own painting is not called, which is why pen
    // and font are set here.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(foregroundRole()));
        p.setFont(font());
        const QRect r = contentsRect();
        p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text(), Qt::ElideRight, r.width()));
    }
};

QString semPrefixo(QString texto) {
    // The prefix has 11 characters: "Exception: timeout" becomes "timeout". Only one prefix is
    // taken off.
    if (texto.startsWith(u"Exception: ")) texto.remove(0, 11);
    return texto;
}

} // namespace

namespace cartao_provedor {

// The order decides: the house provider is "conectado" whatever its address, then an official
// account wins, and only then is the URL looked at.
EstadoDoProvedor estadoDoProvedor(const ProviderProfile& perfil, bool daCasa) {
    if (daCasa) return EstadoDoProvedor::conectado;
    if (perfil.usaContaOficial()) return EstadoDoProvedor::contaOficial;
    const QString url = perfil.baseUrl.toLower();
    // Matches private ranges at the start of the host. The closing dot matters: "//10." matches
    // and "//100." does not; "172.16." to "172.31." match and "172.32." does not. Static, so the
    // pattern is built once.
    static const QRegularExpression privada(QStringLiteral("//(10|192\\.168|172\\.(1[6-9]|2\\d|3[01]))\\."));
    if (url.contains(u"localhost") || url.contains(u"127.0.0.1") || url.contains(u"0.0.0.0") ||
        url.contains(u":11434") || privada.match(url).hasMatch())
        return EstadoDoProvedor::local;
    return EstadoDoProvedor::chavePropria;
}

// With no default case the compiler can warn when a new state is not handled; the return after the
// switch answers for a value outside the enum.
QString rotuloDoEstadoDoProvedor(EstadoDoProvedor estado) {
    switch (estado) {
    case EstadoDoProvedor::conectado:
        return t(u"Conectado");
    case EstadoDoProvedor::contaOficial:
        return t(u"Conta oficial");
    case EstadoDoProvedor::chavePropria:
        return t(u"Chave própria");
    case EstadoDoProvedor::local:
        return t(u"Local");
    }
    return {};
}

QRgb corDoEstadoDoProvedor(EstadoDoProvedor estado) {
    switch (estado) {
    case EstadoDoProvedor::conectado:
        return 0xFF16A34A;
    case EstadoDoProvedor::contaOficial:
        return 0xFF2563EB;
    case EstadoDoProvedor::chavePropria:
        return 0xFFD97706;
    case EstadoDoProvedor::local:
        return 0xFF64748B;
    }
    return 0xFF64748B;
}

// The person's filter, if there is one, is applied first, and what is left is reduced to the
// engines of the current mode. `motores` keeps that whole result for the count, while `mostradas`
// is only the part drawn as chips.
Fichas fichasDe(const ProviderProfile& perfil, bool daCasa, bool modoCodigo) {
    Fichas f;
    const QStringList mostrados = perfil.temFiltroDeModelos() ? perfil.modelosParaMostrar() : perfil.models;
    f.motores = Provedores::motoresDoModo(mostrados, daCasa, modoCodigo);
    QStringList ordem;
    // The current model goes first so that the cut never hides it, but only if it passed the
    // filters; the others keep their order.
    if (f.motores.contains(perfil.model)) ordem << perfil.model;
    for (const QString& m : std::as_const(f.motores))
        if (m != perfil.model) ordem << m;
    f.mostradas = ordem.mid(0, CartaoDeProvedor::kFichasMaximas);
    // With a limit of 3, five engines leave 2 for the "+2" label; two engines would give -1, which
    // max turns into 0.
    f.restantes = std::max(0, int(f.motores.size()) - CartaoDeProvedor::kFichasMaximas);
    return f;
}

// With 12 models and a filter that leaves 5 engines the line ends in "5/12"; without a filter it
// ends in "5". An empty list returns earlier with its own sentence, so "0" means that models exist
// but none fits.
QString linhaDeModelos(const ProviderProfile& perfil, const Fichas& fichas) {
    if (perfil.models.isEmpty()) return t(u"Nenhum modelo carregado ainda.");
    QString linha = t(u"Modelos ativos") + u" · " + QString::number(fichas.motores.size());
    if (perfil.temFiltroDeModelos()) linha += u'/' + QString::number(perfil.models.size());
    return linha;
}

} // namespace cartao_provedor

CartaoDeProvedor::CartaoDeProvedor(ProviderProfile perfil, std::function<void()> aoTocar,
                                   Provedores& provedores, const AjustesDaConversa& ajustes, QWidget* pai)
    : QFrame(pai), _provedores(provedores), _ajustes(ajustes), _perfil(std::move(perfil)),
      _aoTocar(std::move(aoTocar)) {
    // Reads _perfil, as the parameter `perfil` was already moved from in the initializer list.
    setObjectName(u"cartao-provedor-" + _perfil.id);
    setProperty("papel", QStringLiteral("cartao"));
    // Worked out once, before the first _montar, which uses it for the title, the state, the chips
    // and the version block.
    _daCasa = _provedores.ehDaCasa(_perfil);
    if (_aoTocar) setCursor(Qt::PointingHandCursor);
    // Installed on the card here and reused by each _montar, whose static_cast relies on it being
    // a QVBoxLayout.
    new QVBoxLayout(this);
    _montar();
}

void CartaoDeProvedor::_montar() {
    auto* coluna = static_cast<QVBoxLayout*>(layout());
    while (QLayoutItem* item = coluna->takeAt(0)) {
        componentes::tirarDaTela(item->widget());
        if (QLayout* l = item->layout()) {
            while (QLayoutItem* sub = l->takeAt(0)) {
                componentes::tirarDaTela(sub->widget());
                delete sub;
            }
        }
        delete item;
    }
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::g, tema::espaco::g, tema::espaco::p);
    coluna->setSpacing(tema::espaco::p);
    const tema::Cores& cores = tema::atual().cores();

    auto* cabeca = new QHBoxLayout;
    cabeca->setSpacing(tema::espaco::m);
    // The mark is chosen by the current model, or by the first one listed when none is set; with
    // no models it gets an empty string and the profile alone.
    const QString modelo = !_perfil.model.isEmpty()    ? _perfil.model
                           : !_perfil.models.isEmpty() ? _perfil.models.first()
                                                       : QString();
    cabeca->addWidget(new MarcaDoProvedor(modelo, _perfil, 32), 0, Qt::AlignTop);
    auto* textos = new QVBoxLayout;
    textos->setSpacing(tema::espaco::xs);
    auto* titulo = new RotuloDeUmaLinha;
    titulo->setObjectName(QStringLiteral("tituloDoCartao"));
    titulo->setProperty("papel", QStringLiteral("tituloDeLista"));
    const QString nome = _daCasa ? QStringLiteral("Lumora") : _perfil.name;
    titulo->setText(nome);
    titulo->setToolTip(componentes::dicaLiteral(nome));
    // Ignored keeps a long name from widening the card: the label takes the width that is left and
    // cuts its text, and the tooltip shows it whole.
    titulo->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    textos->addWidget(titulo);
    auto* pilulas = new QHBoxLayout;
    pilulas->setSpacing(tema::espaco::xs);
    const EstadoDoProvedor e = cartao_provedor::estadoDoProvedor(_perfil, _daCasa);
    // Indexed by the enum's integer value, so the entries must follow the order of
    // EstadoDoProvedor and a new state needs its own entry, or the read goes past the end of the
    // array.
    static const char16_t* const icones[] = {u"marcado", u"escudo", u"chave", u"rede"};
    pilulas->addWidget(pilula(cartao_provedor::rotuloDoEstadoDoProvedor(e),
                              QColor(cartao_provedor::corDoEstadoDoProvedor(e)),
                              QString::fromUtf16(icones[int(e)]), QStringLiteral("estadoDoProvedor")));
    // There may be no active provider, so that is tested before the ids are compared.
    const auto ativo = _provedores.provedorAtivo();
    if (ativo && ativo->id == _perfil.id)
        pilulas->addWidget(
            pilula(t(u"em uso"), cores.primaria, QStringLiteral("radioMarcado"), QStringLiteral("emUso")));
    pilulas->addStretch();
    textos->addLayout(pilulas);
    cabeca->addLayout(textos, 1);
    if (_aoTocar) {
        auto* seta = new QLabel;
        seta->setObjectName(QStringLiteral("chevron"));
        seta->setPixmap(
            recursos::iconeDaInterface(QStringLiteral("avancar"), cores.naSuperficieVariante).pixmap(18, 18));
        cabeca->addWidget(seta, 0, Qt::AlignVCenter);
    }
    coluna->addLayout(cabeca);

    // The mode is read at build time, so the chips reflect the mode at the last _montar.
    const cartao_provedor::Fichas f = cartao_provedor::fichasDe(_perfil, _daCasa, _ajustes.modoCodigo());
    auto* linhaModelos = componentes::rotulo(cartao_provedor::linhaDeModelos(_perfil, f), "secundario");
    linhaModelos->setObjectName(QStringLiteral("linhaDeModelos"));
    coluna->addWidget(linhaModelos);
    if (!f.motores.isEmpty()) {
        auto* fichas = new QHBoxLayout;
        fichas->setSpacing(tema::espaco::xs);
        for (const QString& m : f.mostradas) {
            const bool atual = m == _perfil.model;
            QLabel* ficha = componentes::rotuloDeTexto();
            ficha->setObjectName(atual ? QStringLiteral("fichaAtual") : QStringLiteral("ficha"));
            const QString rotulo = _provedores.rotuloDoModelo(m, _perfil.presetId);
            // The name is cut to 150 pixels before the tick is put in front, so the tick of the
            // current model is never lost to the ellipsis.
            ficha->setText((atual ? u"✓ " : u"") +
                           ficha->fontMetrics().elidedText(rotulo, Qt::ElideRight, 150));
            ficha->setToolTip(componentes::dicaLiteral(rotulo));
            QColor fundo = atual ? cores.primaria : cores.naSuperficie;
            fundo.setAlphaF(atual ? 0.12 : 0.06);
            ficha->setStyleSheet(
                QStringLiteral("color: %1; background: %2; border-radius: 9px; padding: 2px 8px;")
                    .arg(tema::css(atual ? cores.primaria : cores.naSuperficie), tema::css(fundo)));
            fichas->addWidget(ficha);
        }
        if (f.restantes > 0) {
            auto* mais = componentes::rotulo(u"+" + QString::number(f.restantes), "secundario");
            mais->setObjectName(QStringLiteral("maisModelos"));
            mais->setWordWrap(false);
            fichas->addWidget(mais);
        }
        fichas->addStretch();
        coluna->addLayout(fichas);
    }
    // Each _montar makes a new block, so the block's own "already asked" flag starts again too.
    // The house provider gets none, even with an official account. `true` asks for the compact
    // form, with errors of two lines at most.
    if (_perfil.usaContaOficial() && !_daCasa)
        coluna->addWidget(new BlocoDeVersaoDoProvedor(_perfil.runtimeId, true));
    if (_erro) {
        auto* erro = componentes::rotulo(*_erro, "legenda");
        erro->setObjectName(QStringLiteral("erroDoCartao"));
        erro->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(cores.erro)));
        erro->setMaximumHeight(erro->fontMetrics().lineSpacing() * 2 + 2);
        erro->setToolTip(componentes::dicaLiteral(*_erro));
        coluna->addWidget(erro);
    }
    // A notice of success would contradict an error or a refresh still running, so it waits until
    // there is neither.
    if (!_erro && !_atualizando) {
        const auto aviso = avisosDasAtualizacoes().constFind(_perfil.id);
        if (aviso != avisosDasAtualizacoes().cend()) {
            auto* feito = componentes::rotulo(*aviso, "legenda");
            feito->setObjectName(QStringLiteral("avisoDaAtualizacao"));
            feito->setStyleSheet(QStringLiteral("color: %1;").arg(tema::css(cores.naSuperficieVariante)));
            coluna->addWidget(feito);
        }
    }
    auto* acoes = new QHBoxLayout;
    acoes->setSpacing(tema::espaco::xs);
    if (_aoTocar) {
        auto* configurar = componentes::botao(t(u"Configurar"));
        configurar->setObjectName(u"provedor-configurar-" + _perfil.id);
        configurar->setIcon(recursos::iconeDaInterface(QStringLiteral("ajustes"), cores.primaria));
        connect(configurar, &QPushButton::clicked, this, [this] {
            if (_aoTocar) _aoTocar();
        });
        acoes->addWidget(configurar);
    }
    auto* atualizar = componentes::botao(_atualizando ? t(u"Atualizando modelos…") : t(u"Atualizar modelos"));
    atualizar->setObjectName(u"provedor-atualizar-" + _perfil.id);
    // Reflects the same flag that makes atualizarParaTeste return early, so the guard holds for
    // callers other than this button too.
    atualizar->setEnabled(!_atualizando);
    atualizar->setIcon(recursos::iconeDaInterface(
        _atualizando ? QStringLiteral("relogio") : QStringLiteral("atualizar"), cores.primaria));
    // The task runs at once up to its first wait, and on the way _montar takes this very button
    // out while its click is still being delivered. Taking a widget out must therefore not delete
    // it on the spot.
    connect(atualizar, &QPushButton::clicked, this, [this] {
        assincrono::soltar(atualizarParaTeste(), u"[provedores] nao atualizei os modelos: "_qs);
    });
    acoes->addWidget(atualizar);
    acoes->addStretch();
    coluna->addLayout(acoes);
}

// A second call during a refresh returns at once. The flag, the cleared error and the removed
// notice all come before _montar, so the card shows the busy state before the request goes out.
QCoro::Task<> CartaoDeProvedor::atualizarParaTeste() {
    if (_atualizando) co_return;
    QPointer<CartaoDeProvedor> eu(this);
    _atualizando = true;
    _erro.reset();
    avisosDasAtualizacoes().remove(_perfil.id);
    _montar();
    try {
        // A copy in the coroutine frame: the settings page may destroy this card during the wait,
        // and `perfil` must stay valid for the request and for the id used after it.
        const ProviderProfile perfil = _perfil;
        const QStringList modelos = co_await _provedores.buscarModelos(perfil);
        const QString hora =
            QDateTime::fromMSecsSinceEpoch(relogio::agoraMs()).toLocalTime().toString(u"HH:mm"_qs);
        // Stored before `eu` is tested, so the notice reaches the card that replaced this one.
        // Twelve models at 14:05 give "Lista atualizada às 14:05 · modelos: 12".
        avisosDasAtualizacoes().insert(
            perfil.id, modelos.isEmpty()
                           ? t(u"Lista atualizada às %1: o servidor não listou nenhum modelo.").arg(hora)
                           : t(u"Lista atualizada às %1 · modelos: %2").arg(hora).arg(modelos.size()));
        if (!eu) co_return;
        // An empty answer replaces the list as well, and the card then says that no model is
        // loaded. On failure this line is skipped and the earlier models stay.
        _perfil.models = modelos;
    } catch (const CofreIndisponivel&) {
        // Each handler tests `eu` before it writes _erro, since the failure may arrive after the
        // card is gone. std::exception comes last and takes what the two handlers before it did
        // not.
        if (!eu) co_return;
        _erro = falha_de_sync::fraseDoCofreQueNaoRespondeu();
    } catch (const LlmException& e) {
        if (!eu) co_return;
        _erro = semPrefixo(e.mensagem);
    } catch (const std::exception& e) {
        if (!eu) co_return;
        _erro = semPrefixo(QString::fromUtf8(e.what()));
    }
    if (!eu) co_return;
    // Cleared before the rebuild; otherwise the button would stay disabled and the notice hidden.
    _atualizando = false;
    _montar();
}

// Qt sends the release to the widget that was pressed, even if the pointer has left it, so the
// position test lets the person cancel by dragging out of the card. Enabled buttons consume their
// own clicks, so "Configurar" does not call _aoTocar twice. The callback comes last, and no member
// is touched after it.
void CartaoDeProvedor::mouseReleaseEvent(QMouseEvent* evento) {
    QFrame::mouseReleaseEvent(evento);
    if (_aoTocar && evento->button() == Qt::LeftButton && rect().contains(evento->position().toPoint()))
        _aoTocar();
}
