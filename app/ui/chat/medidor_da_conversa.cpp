/*
 * Works out how much of a conversation's context window is in use and shows it as a small button
 * that opens a detailed panel. Free functions turn plain values into the button's look, the
 * panel's texts and the bar's widths, and another gathers those values from the open conversation,
 * the providers, the turn sessions and the context window. The button measures first and keeps the
 * model and the result, which the panel's values then draw on, so a measure has to come before
 * each reading. The panel is a fixed picture of one set of values: while it is open, signals from
 * those sources make the button measure again and put a new panel in the old one's place.
 */
#include "ui/chat/medidor_da_conversa.h"

#include "core/app_state/conversa_aberta/conversa_aberta.h"
#include "core/app_state/provedores/provedores.h"
#include "core/app_state/turno/janela_do_contexto.h"
#include "core/app_state/turno/motor_do_turno.h"
#include "core/app_state/turno/sessoes_do_turno.h"
#include "core/base/assincrono.h"
#include "core/registros/uso_do_contexto.h"
#include "core/texto/formatos.h"
#include "core/texto/idioma.h"
#include "data/store.h"
#include "plataforma/recursos.h"
#include "ui/base/componentes.h"
#include "ui/base/controles.h"
#include "ui/base/largura.h"
#include "ui/base/tema.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace medidor_da_conversa {

namespace {
// The three colours tie the bar to the rows below it: the blue, orange and green segments stand
// for messages, system and summary, and each row's square repeats its segment's colour. Change
// them here and both follow.
constexpr QRgb kAzul = 0xFF3B82F6;
constexpr QRgb kLaranja = 0xFFF97316;
constexpr QRgb kVerde = 0xFF22C55E;

// Rounds to the nearest whole percent, so 0.848 gives 85. The pill's label, its amber threshold
// and the panel's heading share this rounding and cannot disagree about a borderline value.
int porcentagemInteira(double fracao) {
    return int(std::lround(fracao * 100));
}
} // namespace

// Picks icon, label and colour by priority, without touching any widget. An API key wins over the
// other states for icon and label; a running summary wins over automatic for the label but leaves
// the icon alone. With the three flags false, a fraction of 0.72 and a window of 200000, the
// result is the question-mark icon, "72%" and the muted colour; with a window below 1 the label is
// a dash, since a percentage of it would mean nothing.
AparenciaDoMedidor aparencia(bool viaApi, bool automatico, bool resumindo, double fracao, qint64 janela,
                             bool estreito) {
    AparenciaDoMedidor a;
    const int pct = porcentagemInteira(fracao);
    if (viaApi)
        a.icone = u"chave"_s;
    else if (automatico) {
        a.icone = u"arvore"_s;
        a.iconePrimario = true;
    } else
        a.icone = u"interrogacao"_s;
    if (viaApi)
        a.rotulo = u"API"_s;
    else if (resumindo)
        a.rotulo = idioma::t(u"resumindo"_s);
    else if (automatico)
        a.rotulo = idioma::t(u"automático"_s);
    else if (janela < 1)
        a.rotulo = u"—"_s;
    else
        a.rotulo = QString::number(pct) + u'%';
    // In a narrow layout the words for automatic and summarising are dropped and the icon stands
    // alone. "API", percentages and the dash are kept there.
    a.rotuloVisivel = !(estreito && (automatico || resumindo) && !viaApi);
    // The comparison uses the rounded percentage, so amber starts where the label first reads 85%:
    // a fraction of 0.848 is already amber, while 0.842 is still muted.
    a.cor = resumindo || automatico ? CorDoRotulo::primaria
            : pct < 85              ? CorDoRotulo::apagada
                                    : CorDoRotulo::ambar;
    return a;
}

// One decimal, always with a point: 1500 of 12000 gives "12.5%". A total of zero or less returns
// "0.0%" before the division, which is what an empty conversation shows.
QString percentual(qint64 parte, qint64 total) {
    if (total <= 0) return u"0.0%"_s;
    return QString::number(double(parte) / double(total) * 100.0, 'f', 1) + u'%';
}

QString cabecalho(const ValoresDoPainel& v) {
    if (v.viaApi) return idioma::t(u"Via API"_s);
    if (v.automatico) return idioma::t(u"automático"_s);
    if (v.janelaConhecida)
        return formatos::tokensCompactos(v.total) + u" / "_s + formatos::tokensCompactos(v.janela) + u" ("_s +
               QString::number(porcentagemInteira(v.fracao)) + u"%)"_s;
    return idioma::t(u"Não informado"_s);
}

// The first matching case wins. The official client is tested first, and only without a known
// window; with one, the note goes on to the later cases. A running summary comes before the
// automatic text because it is the passing state, the same precedence the pill's label uses.
QString nota(const ValoresDoPainel& v) {
    if (v.clienteOficial && !v.janelaConhecida)
        return idioma::t(u"O cliente oficial da sua assinatura administra o contexto."_s);
    if (v.viaApi)
        return idioma::t(
            u"O contexto, o consumo e a cobrança pertencem ao provedor desta chave. Nem toda API "
            u"fornece esses dados."_s);
    if (v.resumindo) return idioma::t(u"Resumindo agora..."_s);
    if (v.automatico) return idioma::t(u"A Vandrel administra o contexto automaticamente entre as etapas."_s);
    if (v.janelaConhecida)
        return v.totalReal ? idioma::t(u"Total real do provedor; divisão estimada pelo Lumora."_s)
                           : idioma::t(u"Estimativa local atualizada durante a conversa."_s);
    return idioma::t(u"Este modelo/API não informou uma janela de contexto."_s);
}

// Scales tokens to pixels: with a length of 200000 and a width of 300, parts of 50000, 20000 and
// 4000 give 75, 30 and 6. Each part is clamped on its own, so together they can still exceed the
// width. A length of zero or less returns three zeros, not an empty list, because the painter
// indexes all three entries.
QList<double> largurasDaBarra(qint64 comprimento, double largura, qint64 mensagens, qint64 sistema,
                              qint64 resumo) {
    if (comprimento <= 0) return {0, 0, 0};
    auto parte = [&](qint64 tokens) {
        return std::clamp(double(tokens) / double(comprimento) * largura, 0.0, largura);
    };
    return {parte(mensagens), parte(sistema), parte(resumo)};
}

// Gathers everything the panel shows into one value. The sources are only read; the message list
// is a local copy, so adding the live answer to it does not change the conversation.
ValoresDoPainel valoresDoPainel(const ConversaAberta& aberta, const Provedores& provedores,
                                const SessoesDoTurno& e, const JanelaDoContexto& janela,
                                const std::optional<Conversation>& conversa,
                                const std::optional<QList<Message>>& mensagensNaTela, const QString& modelo,
                                const Medicao& doMedidor, const Store& store) {
    const std::optional<Conversation> medida = conversa ? conversa : aberta.atual();
    const bool ehAberta = medida && aberta.ehAberta(medida->id);
    // For the open conversation its own list is used even when the caller passed one. The passed
    // list counts only for another conversation or when there is none.
    std::optional<QList<Message>> mensagens =
        ehAberta ? std::optional<QList<Message>>(aberta.mensagens()) : mensagensNaTela;
    if (medida) {
        // An answer still being produced may not be in the list yet. It is appended only if no
        // message has its id, otherwise its tokens would be counted twice.
        if (const auto viva = e.mensagemViva(medida->id)) {
            if (!mensagens) mensagens.emplace();
            const bool tem = std::any_of(mensagens->cbegin(), mensagens->cend(),
                                         [&](const Message& m) { return m.id == viva->id; });
            if (!tem) mensagens->append(*viva);
        }
    }
    ValoresDoPainel v;
    // Either a conversation or a list is enough for a detailed measure. With neither, the button's
    // last measure is used; it has no breakdown, so the whole total is put down to messages.
    if (medida || mensagens) {
        const UsoDoContexto u =
            janela.usoContextoDetalhadoDe(mensagens.value_or(QList<Message>()), medida,
                                          modelo.isEmpty() ? std::nullopt : std::optional<QString>(modelo));
        v.total = u.usados;
        v.janela = u.janela;
        v.fracao = u.fracao;
        v.tokensMensagens = u.mensagens;
        v.tokensResumo = u.resumo;
        v.tokensSistema = u.sistema;
        v.tokensLivres = u.livre;
        v.mensagensNoContexto = u.nMensagens;
        v.mensagensResumidas = u.nResumidas;
        v.ferramentas = u.ferramentas;
        v.arquivos = u.arquivos;
        v.mcpsAtivos = u.nMcps;
        v.totalReal = u.medidoPeloServidor;
    } else {
        v.fracao = doMedidor.fracao;
        v.janela = doMedidor.janela;
        v.total = doMedidor.total;
        v.tokensMensagens = doMedidor.total;
        // The upper bound is raised to at least zero because std::clamp requires its low bound not
        // to exceed the high one. A window of 8000 with 9000 used gives 0 free, not -1000.
        v.tokensLivres =
            std::clamp<qint64>(doMedidor.janela - doMedidor.total, 0, std::max<qint64>(0, doMedidor.janela));
    }
    const std::optional<ProviderProfile> ativo = provedores.provedorAtivo();
    const bool daCasa = provedores.usoGerenciadoPeloLumora();
    v.clienteOficial = ativo && ativo->usaContaOficial();
    v.viaApi = !daCasa && !v.clienteOficial;
    v.automatico = daCasa && janela.modeloGerenciaOProprioContexto(
                                 modelo.isEmpty() ? std::nullopt : std::optional<QString>(modelo));
    // Both conditions are needed: a window size measured under the user's own key or an official
    // account stays in the values, but the heading, bar and free-space row treat it as unknown.
    v.janelaConhecida = daCasa && v.janela > 0;
    v.resumindo = janela.compactando();
    // The active profile's own choice wins when it has one, including an explicit "off"; otherwise
    // the general setting applies. The limit below goes by the profile's mere existence, not by
    // whether that choice was made.
    v.resumoAutomatico = ativo && ativo->autoResumo ? *ativo->autoResumo : store.autoCompact();
    v.limiteDoResumo = ativo ? ativo->limiteDeResumo() : store.compactLimit();
    return v;
}

} // namespace medidor_da_conversa

using namespace medidor_da_conversa;

namespace {

// Builds one row of the panel: colour square, title, token count and percentage. It is created
// without a parent and gets one when the caller adds it to the panel's layout.
QWidget* linhaDeComponente(const QString& chave, const QColor& cor, const QString& titulo,
                           const QString& valor, const QString& pct) {
    const tema::Cores& cores = tema::atual().cores();
    auto* linha = new QWidget;
    linha->setObjectName(u"componente-"_s + chave);
    auto* h = new QHBoxLayout(linha);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(tema::espaco::p);
    auto* quadrado = new QFrame;
    quadrado->setFixedSize(10, 10);
    quadrado->setStyleSheet(u"background: %1; border-radius: 3px;"_s.arg(tema::css(cor)));
    h->addWidget(quadrado, 0, Qt::AlignVCenter);
    h->addWidget(componentes::textoSimples(titulo, tema::Papel::corpo, cores.naSuperficie), 1);
    auto* v = componentes::textoSimples(valor, tema::Papel::legenda, cores.naSuperficieVariante);
    v->setObjectName(u"valor"_s);
    h->addWidget(v);
    auto* p = componentes::textoSimples(pct, tema::Papel::legenda, cores.naSuperficie, true);
    p->setObjectName(u"percentual"_s);
    p->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A fixed width keeps the percentages, and the counts to their left, lined up from row to row,
    // since each row has a layout of its own.
    p->setFixedWidth(48);
    h->addWidget(p);
    return linha;
}

} // namespace

// ---- Bar

BarraContextoSegmentada::BarraContextoSegmentada(qint64 comprimento, qint64 mensagens, qint64 sistema,
                                                 qint64 resumo, QWidget* pai)
    : QWidget(pai), _comprimento(comprimento), _mensagens(mensagens), _sistema(sistema), _resumo(resumo) {
    setObjectName(u"barra-contexto"_s);
    setFixedHeight(5);
}

// Paints the track, then the segments from left to right in the order messages, system, summary.
void BarraContextoSegmentada::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF area = rect();
    QPainterPath trilho;
    trilho.addRoundedRect(area, area.height() / 2, area.height() / 2);
    QColor fundo = tema::atual().cores().naSuperficieVariante;
    fundo.setAlphaF(0.14);
    p.fillPath(trilho, fundo);
    // Parts past the end are cut off by the track's shape.
    p.setClipPath(trilho);
    // Widths are computed at each paint from the current width, so the bar follows a resize
    // without storing anything. The order of this list must match that of the colours below.
    const QList<double> larguras = largurasDaBarra(_comprimento, area.width(), _mensagens, _sistema, _resumo);
    const QRgb cores[] = {kAzul, kLaranja, kVerde};
    double x = 0;
    for (int i = 0; i < 3; ++i) {
        if (larguras[i] <= 0) continue;
        p.fillRect(QRectF(x, 0, larguras[i], area.height()), QColor(cores[i]));
        x += larguras[i];
    }
}

// ---- Expandable list

SanfonaRecursoContexto::SanfonaRecursoContexto(const QString& nomeDoIcone, const QString& titulo,
                                               qsizetype contagem, const QString& textoVazio,
                                               const QStringList& linhas, QWidget* pai)
    : QWidget(pai) {
    const tema::Cores& cores = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(2);
    // The click callback holds a guarded pointer, so a call that comes after the list is gone does
    // nothing.
    QPointer<SanfonaRecursoContexto> eu = this;
    auto* cabeca = new Tocavel([eu] {
        if (eu) eu->alternar();
    });
    cabeca->setObjectName(u"cabeca"_s);
    cabeca->setCursor(Qt::PointingHandCursor);
    auto* h = new QHBoxLayout(cabeca);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(tema::espaco::p);
    h->addWidget(componentes::iconeFixo(nomeDoIcone, cores.naSuperficieVariante, 16));
    h->addWidget(componentes::textoSimples(titulo, tema::Papel::corpo, cores.naSuperficie), 1);
    auto* n = componentes::textoSimples(QString::number(contagem), tema::Papel::legenda,
                                        cores.naSuperficieVariante, true);
    n->setObjectName(u"contagem"_s);
    h->addWidget(n);
    coluna->addWidget(cabeca);
    // All lines go into a single label, joined by line breaks, so that a selection can run across
    // several of them. The empty text stands in only when there are no lines, whatever the count
    // in the header says.
    _corpo = componentes::textoSimples(linhas.isEmpty() ? textoVazio : linhas.join(u'\n'),
                                       tema::Papel::legenda, cores.naSuperficieVariante);
    _corpo->setObjectName(u"linhas"_s);
    _corpo->setWordWrap(true);
    _corpo->setContentsMargins(24, 0, 0, 4);
    _corpo->setTextInteractionFlags(Qt::TextSelectableByMouse);
    _corpo->hide();
    coluna->addWidget(_corpo);
}

// Reads the label's own hidden flag, which does not depend on its ancestors. isVisible() would
// report an opened list as closed whenever the panel around it is not on screen, and the state
// would be lost on a rebuild.
bool SanfonaRecursoContexto::aberta() const {
    return !_corpo->isHidden();
}

// The callback runs after the visibility has changed, so whoever listens can measure the new
// height. It is optional.
void SanfonaRecursoContexto::alternar() {
    _corpo->setVisible(!aberta());
    if (aoAlternar) aoAlternar();
}

// ---- Panel

PainelJanelaContexto::PainelJanelaContexto(const ValoresDoPainel& v, QWidget* pai) : QWidget(pai) {
    // The values are read once, here; nothing updates the widgets later, so a change of values
    // needs a new panel.
    setObjectName(u"painel-janela-contexto"_s);
    const tema::Cores& cores = tema::atual().cores();
    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(tema::espaco::g, tema::espaco::m, tema::espaco::g, tema::espaco::m);
    coluna->setSpacing(tema::espaco::p);

    auto* topo = new QHBoxLayout;
    topo->addWidget(componentes::textoSimples(idioma::t(u"Janela de contexto"_s), tema::Papel::tituloDeLista,
                                              cores.naSuperficie, true),
                    1);
    auto* direita =
        componentes::textoSimples(cabecalho(v), tema::Papel::legenda, cores.naSuperficieVariante, true);
    direita->setObjectName(u"cabecalho-contexto"_s);
    topo->addWidget(direita);
    coluna->addLayout(topo);

    // An unknown window is passed as length 0, which leaves the bare track without segments.
    coluna->addWidget(new BarraContextoSegmentada(v.janelaConhecida ? v.janela : 0, v.tokensMensagens,
                                                  v.tokensSistema, v.tokensResumo));

    // The messages row is always there, while the others depend on their values. The used parts
    // are shares of the total in use, but free space is a share of the window: with 30000 of 40000
    // tokens in messages and a window of 200000, the rows read 75.0% and 80.0%, so they are not
    // meant to add up to 100.
    coluna->addWidget(linhaDeComponente(u"mensagens"_s, QColor(kAzul), idioma::t(u"Mensagens"_s),
                                        formatos::tokensCompactos(v.tokensMensagens),
                                        percentual(v.tokensMensagens, v.total)));
    if (v.tokensSistema >= 1)
        coluna->addWidget(linhaDeComponente(
            u"sistema"_s, QColor(kLaranja), idioma::t(u"Sistema e ferramentas"_s),
            formatos::tokensCompactos(v.tokensSistema), percentual(v.tokensSistema, v.total)));
    if (v.tokensResumo > 0)
        coluna->addWidget(linhaDeComponente(u"resumo"_s, QColor(kVerde), idioma::t(u"Resumo automático"_s),
                                            formatos::tokensCompactos(v.tokensResumo),
                                            percentual(v.tokensResumo, v.total)));
    if (v.janelaConhecida)
        coluna->addWidget(linhaDeComponente(u"livre"_s, cores.contorno, idioma::t(u"Espaço livre"_s),
                                            formatos::tokensCompactos(v.tokensLivres),
                                            percentual(v.tokensLivres, v.janela)));

    auto* n = componentes::textoSimples(nota(v), tema::Papel::legenda, cores.naSuperficieVariante);
    n->setObjectName(u"nota-contexto"_s);
    n->setWordWrap(true);
    coluna->addWidget(n);
    coluna->addWidget(componentes::divisor());

    // A copy, so that the line about MCPs can be added. The header counts every active MCP but the
    // text gives them one line: three tools and two MCPs show a count of 5 above four lines.
    QStringList ferramentas = v.ferramentas;
    if (v.mcpsAtivos > 0)
        ferramentas << idioma::t(u"MCPs ativos"_s) + u" · "_s + QString::number(v.mcpsAtivos);
    auto* s1 = new SanfonaRecursoContexto(
        u"ferramenta"_s, idioma::t(u"Ferramentas da conversa"_s), v.ferramentas.size() + v.mcpsAtivos,
        idioma::t(u"Nenhuma ferramenta registrada neste chat."_s), ferramentas);
    // The object names of the three lists are also the keys by which a rebuilt panel reopens those
    // the person had open, so they must stay distinct and unchanged between rebuilds.
    s1->setObjectName(u"sanfona-ferramentas"_s);
    coluna->addWidget(s1);
    auto* s2 = new SanfonaRecursoContexto(u"anexar"_s, idioma::t(u"Arquivos anexados"_s), v.arquivos.size(),
                                          idioma::t(u"Nenhum arquivo anexado neste chat."_s), v.arquivos);
    s2->setObjectName(u"sanfona-arquivos"_s);
    coluna->addWidget(s2);
    // These two lines are always present, so the list needs no text for the empty case. The limit
    // is added only while automatic summarising is on.
    QStringList resumo{
        idioma::t(u"Mensagens no contexto"_s) + u" · "_s + QString::number(v.mensagensNoContexto),
        idioma::t(u"Mensagens já resumidas"_s) + u" · "_s + QString::number(v.mensagensResumidas),
    };
    if (v.resumoAutomatico)
        resumo << idioma::t(u"Limite automático"_s) + u" · "_s + QString::number(v.limiteDoResumo) +
                      u" tokens"_s;
    auto* s3 = new SanfonaRecursoContexto(u"comprimir"_s, idioma::t(u"Resumo e compactação"_s),
                                          v.mensagensResumidas, QString(), resumo);
    s3->setObjectName(u"sanfona-resumo"_s);
    coluna->addWidget(s3);
}

// ---- Meter

MedidorDaConversa::MedidorDaConversa(std::optional<Conversation> conversa,
                                     std::optional<QList<Message>> mensagensNaTela, bool estreito,
                                     const ConversaAberta& aberta, const Provedores& provedores,
                                     const MotorDoTurno& motor, const SessoesDoTurno& sessoes,
                                     const JanelaDoContexto& janela, QWidget* pai, const Store& store)
    : QToolButton(pai), _aberta(aberta), _provedores(provedores), _motor(motor), _sessoes(sessoes),
      _janela(janela), _store(store), _conversa(std::move(conversa)), _mensagens(std::move(mensagensNaTela)),
      _estreito(estreito) {
    // Releases a shared list before the first measure at the end of the constructor. The services
    // are kept as references and must outlive the button.
    _soltarAsDaAberta();
    setObjectName(u"medidor-contexto"_s);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setCursor(Qt::PointingHandCursor);
    setIconSize({14, 14});
    connect(this, &QToolButton::clicked, this, &MedidorDaConversa::detalheParaTeste);
    // A compaction starting or ending changes the pill ("summarising") on its own.
    connect(&_janela, &JanelaDoContexto::mudou, this, &MedidorDaConversa::atualizar);
    atualizar();
}

// Both members are replaced before the release, which compares the new list with the new
// conversation, and the measure comes last so that it sees the final state.
void MedidorDaConversa::definir(std::optional<Conversation> conversa,
                                std::optional<QList<Message>> mensagensNaTela) {
    _conversa = std::move(conversa);
    _mensagens = std::move(mensagensNaTela);
    _soltarAsDaAberta();
    atualizar();
}

void MedidorDaConversa::_soltarAsDaAberta() {
    // The open conversation's own list, for the open conversation, is what no list stands for:
    // it is read from there at each measure. Kept, it would make every later change to the open
    // conversation's messages copy them all.
    const bool daAberta = _conversa ? _aberta.ehAberta(_conversa->id) : _aberta.atual().has_value();
    // isSharedWith() compares storage, not contents: an equal list with storage of its own is kept
    // and goes on being what is measured.
    if (_mensagens && daAberta && _mensagens->isSharedWith(_aberta.mensagens())) _mensagens.reset();
}

// Measures the conversation and applies the result to the button. It can be called as often as
// needed, and has to run before the panel's values are read, because it refreshes the model and
// measure they use.
void MedidorDaConversa::atualizar() {
    const JanelaDoContexto& e = _janela;
    const std::optional<Conversation> medida = _conversa ? _conversa : _aberta.atual();
    const std::optional<ProviderProfile> perfil = _provedores.provedorDaConversa(medida);
    // Without a provider profile there is no model to measure against, so the button hides and
    // keeps its previous model and measure.
    if (!perfil) {
        setVisible(false);
        return;
    }
    const bool ehAberta = medida && _aberta.ehAberta(medida->id);
    // The list given to the button comes first, then the open conversation's own; a conversation
    // that is not open and came without a list is measured with no messages.
    const QList<Message> mensagens =
        _mensagens ? *_mensagens : (ehAberta ? _aberta.mensagens() : QList<Message>());
    // A conversation's own model takes precedence over the profile's, so the window is that of the
    // model the conversation is set to.
    _modelo = medida && !medida->model.isEmpty() ? medida->model : perfil->model;
    const UsoDoContexto u = e.usoContextoDetalhadoDe(mensagens, medida, _modelo);
    _medicao = {u.fracao, u.janela, u.usados};
    const bool viaApi = !_provedores.usoGerenciadoPeloLumora();
    const bool automatico = e.modeloGerenciaOProprioContexto(_modelo);
    // The running-summary state is asked for without naming a conversation, so a button given a
    // specific one does not show it.
    const bool resumindo = !_conversa && e.compactando();
    _aparencia = aparencia(viaApi, automatico, resumindo, u.fracao, u.janela, _estreito);

    const tema::Cores& cores = tema::atual().cores();
    const QColor corDoRotulo = _aparencia.cor == CorDoRotulo::primaria ? cores.primaria
                               : _aparencia.cor == CorDoRotulo::ambar  ? QColor(kAmbar)
                                                                       : cores.naSuperficieVariante;
    // The pill is told again on every change of the conversation: the icon is drawn and the
    // style sheet applied (a polish of the button) only when they differ from what it has.
    const QColor corDoIcone = _aparencia.iconePrimario ? cores.primaria : cores.naSuperficieVariante;
    // Name and colour together form the key, so a theme change redraws the icon even when its name
    // stays the same.
    const QString icone = _aparencia.icone + u'|' + tema::css(corDoIcone);
    if (icone != _iconeAplicado) {
        setIcon(recursos::iconeDaInterface(_aparencia.icone, corDoIcone));
        _iconeAplicado = icone;
    }
    setText(_aparencia.rotuloVisivel ? _aparencia.rotulo : QString());
    setToolButtonStyle(_aparencia.rotuloVisivel ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setToolTip(idioma::t(u"Janela de contexto"_s));
    const QFont fonte = tema::atual().fonte(tema::Papel::pilula);
    // Comparing fonts is not enough: a button that merely inherits an equal font would change
    // along with its parent. The attribute tells whether the font was set on the button itself.
    if (!testAttribute(Qt::WA_SetFont) || font() != fonte) setFont(fonte);
    const QString folha =
        u"QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 12px;"
        u" padding: 3px 8px; }"
        u"QToolButton:hover { background: %4; }"_s.arg(tema::css(corDoRotulo), tema::css(cores.superficie),
                                                       tema::css(cores.cartaoBorda), tema::css(cores.hover));
    if (styleSheet() != folha) setStyleSheet(folha);
    // Brings the button back after a time without a profile.
    setVisible(true);
}

// Combines live readings with the model and measure kept by the last atualizar(), so that call has
// to come first.
ValoresDoPainel MedidorDaConversa::valores() const {
    return valoresDoPainel(_aberta, _provedores, _sessoes, _janela, _conversa, _mensagens, _modelo, _medicao,
                           _store);
}

// Opens the drop-down with the panel. The drop-down may outlive the button, so the callbacks reach
// both through guarded pointers.
void MedidorDaConversa::detalheParaTeste() {
    QPointer<MedidorDaConversa> eu = this;
    auto construir = [eu](largura::Dropdown& d) -> QWidget* {
        auto* corpo = new QWidget;
        corpo->setObjectName(u"detalhe-contexto"_s);
        auto* coluna = new QVBoxLayout(corpo);
        coluna->setContentsMargins(0, 0, 0, 0);
        QPointer<largura::Dropdown> dono = &d;
        // Replaces the panel with a new one. Once the button is gone it returns early and the last
        // panel stays as it was.
        auto montar = [eu, coluna, corpo, dono]() {
            if (!eu) return;
            // The lists the person opened stay open when the values change.
            QSet<QString> abertas;
            for (auto* s : corpo->findChildren<SanfonaRecursoContexto*>())
                if (s->aberta()) abertas << s->objectName();
            // takeAt() hands over the layout item without deleting it or its widget, so both are
            // deleted here. The first run finds none.
            if (QLayoutItem* velho = coluna->takeAt(0)) {
                delete velho->widget();
                delete velho;
            }
            // The order is needed: the measure fills the model and the fallback figures that
            // valores() reads on the next line.
            eu->atualizar();
            auto* painel = new PainelJanelaContexto(eu->valores());
            for (auto* s : painel->findChildren<SanfonaRecursoContexto*>()) {
                // Lists are reopened before the callback is attached, so restoring them does not
                // resize and reposition the drop-down once per list.
                if (abertas.contains(s->objectName())) s->alternar();
                s->aoAlternar = [dono] {
                    if (!dono) return;
                    // The new height first, then the place.
                    if (QWidget* c = dono->findChild<QWidget*>(u"detalhe-contexto"_s)) c->adjustSize();
                    dono->reposicionar();
                };
            }
            coluna->addWidget(painel);
        };
        // The first build happens while the drop-down is still putting its content together, so it
        // does not reposition; later rebuilds do.
        montar();
        const auto remontar = [montar, dono] {
            montar();
            if (dono) dono->reposicionar();
        };
        if (!eu) return corpo;
        // The body is the context object of these connections, so they end when it is destroyed
        // and no rebuild can touch a deleted layout.
        QObject::connect(&eu->_aberta, &ConversaAberta::mudou, corpo, remontar);
        QObject::connect(&eu->_provedores, &Provedores::mudou, corpo, remontar);
        QObject::connect(&eu->_motor, &MotorDoTurno::mudou, corpo, remontar);
        QObject::connect(&eu->_sessoes, &SessoesDoTurno::mudou, corpo, remontar);
        QObject::connect(&eu->_janela, &JanelaDoContexto::mudou, corpo, remontar);
        // The live answer's size counts while it streams.
        QObject::connect(&eu->_sessoes, &SessoesDoTurno::respostaVivaMudou, corpo, remontar);
        return corpo;
    };
    // The wrapper drops the drop-down's result, which is not needed here. The task is a parameter
    // and not a capture because a coroutine keeps its parameters in its own frame, while captures
    // would die with the temporary lambda at the first suspension.
    assincrono::soltar(
        [](QCoro::Task<std::optional<QVariant>> t) -> QCoro::Task<> {
            co_await std::move(t);
        }(largura::abrirDropdown(this, construir, 410, 660)),
        u"[contexto] painel: "_s);
}
