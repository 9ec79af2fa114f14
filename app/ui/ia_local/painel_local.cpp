// The local AI page's overview ("Visão geral") and engine ("Motor") tabs, and the engine test.

#include "core/base/assincrono.h"
#include "core/base/json.h"
#include "core/rede/transport_cancelamento.h"
#include "core/rede/transport_http.h"
#include "core/texto/idioma.h"
#include "equipe/equipe_estado.h"
#include "ia_local/ia_local.h"
#include "ia_local/logos.h"
#include "ia_local/planejamento.h"
#include "ia_local/ponte/ponte_pc.h"
#include "ui/base/componentes.h"
#include "ui/base/fluxo.h"
#include "ui/ia_local/blocos_ia_local.h"
#include "ui/ia_local/estado_visivel.h"
#include "ui/ia_local/ia_local_page.h"
#include "ui/ia_local/logo_do_modelo.h"
#include "ui/ia_local/ponte_pc_cartao.h"
#include "ui/ia_local/vitrine.h"

#include <QDateTime>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
namespace bl = blocos_ia_local;

namespace {

// Word wrap lets a long sentence break inside its card; an unwrapped label would ask for the width
// of its whole text and push the card wider.
QLabel* linhaDeTexto(const QString& texto, const QColor& cor, tema::Papel papel = tema::Papel::corpo,
                     bool negrito = false) {
    QLabel* l = blocos_ia_local::rotulo(texto, papel, cor, negrito);
    l->setWordWrap(true);
    return l;
}

// A range of 0 to 0 puts QProgressBar in its busy mode, for waits whose length is unknown. The
// text is hidden because there is no percentage to show.
QProgressBar* barraIndeterminada() {
    auto* b = new QProgressBar;
    b->setObjectName(u"ia-local-progresso"_s);
    b->setRange(0, 0);
    b->setTextVisible(false);
    b->setFixedHeight(4);
    return b;
}

// The pills of a row, wrapping to a new row when the card is narrow.
QWidget* linhaDePastilhas(const QList<QWidget*>& pecas) {
    auto* w = new QWidget;
    auto* l = new LayoutDeFluxo(6, 6, Qt::AlignLeft, w);
    l->setContentsMargins(0, 0, 0, 0);
    for (QWidget* p : pecas)
        l->addWidget(p);
    return w;
}

// The stretch at the end takes the spare width, so the buttons keep their natural size and stay
// together at the left.
QWidget* linhaDeBotoes(const QList<QWidget*>& botoes) {
    auto* w = new QWidget;
    auto* l = new QHBoxLayout(w);
    l->setContentsMargins(0, 4, 0, 0);
    l->setSpacing(8);
    for (QWidget* b : botoes)
        l->addWidget(b);
    l->addStretch(1);
    return w;
}

// The test request's body, its keys in their fixed order; the model is JSON null without one.
QByteArray corpoDoTeste(const QString& apelido) {
    // The body is put together as text because a QJsonObject keeps its keys sorted and would lose
    // this order. The name alone passes through the JSON helpers, which supply its quotes and
    // escapes; the bare word null must stay unquoted to be JSON null.
    QByteArray modelo = "null";
    if (!apelido.isEmpty()) modelo = json::bytes(json::js(apelido));
    return "{\"model\":" + modelo +
           ",\"messages\":[{\"role\":\"user\",\"content\":\"Reply with a short greeting.\"}],"
           "\"max_tokens\":32,\"stream\":false}";
}

} // namespace

// Builds the tab's widgets anew from the state at the time of the call. Most cards are snapshots:
// a change in the service or in the page's flags shows after the next redraw. Both error banners
// can appear together, the panel's own before the configuration's, and they come ahead of the
// cards.
QList<QWidget*> IaLocalPage::_painelLocal() {
    QList<QWidget*> itens;
    if (!_erroDoPainel.isEmpty())
        itens << bl::faixa(u"erro"_s, tema::atual().cores().erro, _erroDoPainel,
                           u"ia-local-erro-do-painel"_s);
    if (!_ia.problemaDaConfiguracao().isEmpty())
        itens << bl::faixa(u"erro"_s, tema::atual().cores().erro, _ia.problemaDaConfiguracao(),
                           u"ia-local-problema-da-configuracao"_s);
    // One of the two download cards fills the last place, so the grid has eight cards with or
    // without a download running.
    itens << new GradeLocal({_cartaoModeloAtivo(), _cartaoMotor(), _cartaoComputador(), _cartaoUsoRecente(),
                             _cartaoSaude(), _cartaoAtualizacoes(), _cartaoQuemUsa(),
                             temDownloads() ? _cartaoDeDownloads() : _cartaoDownloadsVazio()},
                            _larguraDoMiolo());
    itens << _autoSugestao() << _cartaoUsarNoCelular() << _atalhos();
    return itens;
}

QWidget* IaLocalPage::_botaoParaAba(const QString& texto, AbaDaIaLocal aba, const QString& chave) {
    auto* b = componentes::botao(texto);
    b->setObjectName(chave);
    QPointer<IaLocalPage> eu(this);
    // After the click has returned: going to a tab rebuilds it, and this button with it.
    connect(b, &QPushButton::clicked, this, [eu, aba] {
        // The page is also the timer's context object, so a page destroyed between the click and
        // the next turn of the event loop cancels the call.
        QTimer::singleShot(0, eu, [eu, aba] {
            if (eu) eu->irPara(aba);
        });
    });
    return b;
}

QWidget* IaLocalPage::_cartaoAtualizacoes() {
    const tema::Cores& c = tema::atual().cores();
    // Read once, in UTC, so that the whole catalogue is judged against the same instant and the
    // count cannot shift in the middle of the loop.
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    qsizetype novos = 0;
    for (const ModeloParaBaixar& m : _ia.catalogo)
        if (m.novoEm(agora)) ++novos;
    QList<QWidget*> filhos;
    QLabel* n = linhaDeTexto(
        idioma::t(u"{n} modelos recentes no catálogo"_s).replace(u"{n}"_s, QString::number(novos)),
        c.naSuperficie);
    n->setObjectName(u"ia-local-recentes"_s);
    filhos << n;
    if (_ia.carregandoCatalogo) filhos << barraIndeterminada();
    auto* conferir = componentes::botao(idioma::t(u"Conferir catálogo"_s));
    conferir->setObjectName(u"ia-local-conferir-catalogo"_s);
    // The state is fixed when the card is built, so the button becomes usable again with the first
    // redraw after the loading flag falls.
    conferir->setEnabled(!_ia.carregandoCatalogo);
    QPointer<IaLocalPage> eu(this);
    IaLocal* ia = &_ia;
    // The service is captured apart from the page: a load already started goes on when the page
    // closes, and only the change of tab at the end depends on `eu`.
    connect(conferir, &QPushButton::clicked, this, [eu, ia] {
        // A coroutine without captures, given what it needs as parameters. The closure is a local
        // of the click handler and is gone when the handler returns, while the parameters live in
        // the coroutine's frame until the load ends.
        auto conferirAgora = [](QPointer<IaLocalPage> eu, IaLocal* ia) -> QCoro::Task<> {
            try {
                co_await ia->carregarCatalogo();
            } catch (const std::exception& e) {
                // The built-in catalogue stays; the tab shows what there is.
                qDebug().noquote() << u"[ia-local] catálogo: "_s + QString::fromUtf8(e.what());
            }
            // Runs after a failed load too, since the exception was caught above: the person
            // reaches the catalogue tab either way.
            if (eu) eu->irPara(AbaDaIaLocal::catalogo);
        };
        assincrono::soltar(conferirAgora(eu, ia), u"[ia-local] catálogo: "_s);
    });
    filhos << linhaDeBotoes({conferir});
    return bl::cartao(u"pacote"_s, idioma::t(u"Atualizações de modelos"_s),
                      idioma::t(u"Versões recentes do catálogo; seus arquivos não são substituídos."_s),
                      nullptr, filhos, u"ia-local-atualizacoes"_s);
}

QWidget* IaLocalPage::_cartaoDownloadsVazio() {
    return bl::cartao(
        u"baixar"_s, idioma::t(u"Downloads em andamento"_s), std::nullopt, nullptr,
        {linhaDeTexto(idioma::t(u"Nenhum download em andamento."_s), tema::atual().cores().naSuperficie),
         linhaDeBotoes({_botaoParaAba(idioma::t(u"Baixar modelos"_s), AbaDaIaLocal::catalogo,
                                      u"ia-local-baixar-modelos"_s)})},
        u"ia-local-downloads-vazio"_s);
}

QWidget* IaLocalPage::_cartaoUsarNoCelular() {
    // The computer's phone bridge: it follows the bridge and rebuilds itself on its changes.
    IaLocal* ia = &_ia;
    // The teams whose shared queues may run here are the signed-in account's.
    EquipeEstado& equipes = _equipes();
    // The card receives functions rather than values, so each call reads the switch and the teams
    // as they are then. A list copied here would go stale as soon as the account's teams changed.
    auto* cartao = new CartaoUsarNoCelular(
        _ia.ponteDoPc(), [ia] { return ia->config.ativo; },
        [todas = &equipes] {
            QList<ponte_pc_cartao::EquipeDoCartao> r;
            for (const ResumoEquipe& e : todas->equipes())
                r.append({e.id, e.nome});
            return r;
        });
    // With the card as receiver, Qt removes the connection when the card is destroyed. Redraws of
    // the page therefore leave no old connections behind on the teams' object.
    connect(&equipes, &EquipeEstado::mudou, cartao, &CartaoUsarNoCelular::reconstruir);
    return cartao;
}

QWidget* IaLocalPage::_atalhos() {
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-atalhos"_s);
    auto* l = new LayoutDeFluxo(8, 8, Qt::AlignLeft, w);
    l->setContentsMargins(0, 0, 0, 0);
    const QList<std::tuple<QString, AbaDaIaLocal>> atalhos{
        {idioma::t(u"Trocar modelo"_s), AbaDaIaLocal::modelos},
        {idioma::t(u"Meu computador"_s), AbaDaIaLocal::computador},
        {idioma::t(u"Ajustes"_s), AbaDaIaLocal::ajustes}};
    for (const auto& [texto, aba] : atalhos) {
        // A shortcut to a tab this build does not have is left out.
        if (!_abas.contains(aba)) continue;
        // The object name is put together from the tab's name, so each shortcut has its own and
        // keeps it whatever the language of its text.
        QWidget* b = _botaoParaAba(texto, aba, u"ia-local-atalho-"_s + nomeDaAba(aba));
        b->setProperty("papel", "contorno");
        l->addWidget(b);
    }
    return w;
}

// Worked out afresh at each call from the catalogue, the planning profile, the chosen intent and
// the CUDA check, with no copy kept on the page. An empty result has two meanings, no profile yet
// or nothing that fits; _autoSugestao() tells them apart by asking for the profile itself.
std::optional<SugestaoLocal> IaLocalPage::sugestaoAtual() const {
    const std::optional<PerfilDoComputador> perfil = _ia.perfilParaPlanejar();
    if (!perfil) return std::nullopt;
    return planejamento::sugerirUsoLocal(_ia.catalogo, *perfil, _intencao, _ia.cudaInstalado());
}

// Only records the choice and asks for a redraw. The matching suggestion is found when the card is
// built again and sugestaoAtual() reads the new intent.
void IaLocalPage::escolherIntencao(IntencaoLocal i) {
    _intencao = i;
    _pedirRedesenho();
}

// Below the intent chips the card is in one of three states, tested in this order: still
// analysing, nothing to suggest, or a suggestion with its button. The download notice and the
// result of the last attempt stand above that and can appear in any of the three.
QWidget* IaLocalPage::_autoSugestao() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    auto* chips = new QWidget;
    auto* fluxo = new LayoutDeFluxo(6, 6, Qt::AlignLeft, chips);
    fluxo->setContentsMargins(0, 0, 0, 0);
    const QList<std::tuple<IntencaoLocal, QString, QString>> intencoes{
        {IntencaoLocal::programar, u"programar"_s, idioma::t(u"Programar"_s)},
        {IntencaoLocal::papear, u"papear"_s, idioma::t(u"Papear / assistente"_s)},
        {IntencaoLocal::agente, u"agente"_s, idioma::t(u"Deixar um agente rodando"_s)},
        {IntencaoLocal::documentos, u"documentos"_s, idioma::t(u"Ler documentos / imagens"_s)}};
    QPointer<IaLocalPage> eu(this);
    for (const auto& [valor, nome, texto] : intencoes) {
        const bool escolhida = valor == _intencao;
        auto* chip = componentes::botao(texto, escolhida ? "preenchido" : "contorno");
        chip->setObjectName(u"ia-local-intencao-"_s + nome);
        chip->setCheckable(true);
        // The mark follows _intencao and not the click. A checkable button toggles itself when
        // clicked, so clicking the chosen chip again would unmark it; the redraw asked for by
        // escolherIntencao() sets the marks from the intent again.
        chip->setChecked(escolhida);
        // Copies the value into the handler, because the loop's binding refers to an element of a
        // local list that is destroyed when this method returns.
        connect(chip, &QPushButton::clicked, this, [eu, v = valor] {
            if (eu) eu->escolherIntencao(v);
        });
        fluxo->addWidget(chip);
    }
    filhos << chips;
    if (_ia.sugestaoEmDownload())
        filhos << linhaDeTexto(idioma::t(u"Baixando; a sugestão será aplicada ao terminar."_s),
                               c.naSuperficie);
    if (!_ia.avisoDaSugestao.isEmpty()) {
        QLabel* r = linhaDeTexto(_ia.avisoDaSugestao, c.naSuperficie);
        r->setObjectName(u"ia-local-resultado-da-sugestao"_s);
        filhos << r;
    }
    const std::optional<SugestaoLocal> s = sugestaoAtual();
    // Must come before the test for an empty suggestion: without a profile `s` is empty as well,
    // and the card would say that nothing fits when nothing has been examined yet. A suggestion is
    // also held back while the catalogue loads, since the list it rests on may change.
    if (!_ia.perfilParaPlanejar() || _ia.carregandoCatalogo) {
        filhos << linhaDeTexto(idioma::t(u"Analisando…"_s), c.naSuperficieVariante);
    } else if (!s) {
        // The agent intent has its own sentence because there the declared tools are part of the
        // condition, so closing programs may not be enough to get a suggestion.
        QLabel* nada = linhaDeTexto(
            _intencao == IntencaoLocal::agente
                ? idioma::t(u"Nenhum modelo com ferramentas declaradas cabe com folga agora."_s)
                : idioma::t(
                      u"Nenhuma sugestão segura neste momento. Feche programas ou confira o catálogo."_s),
            c.naSuperficieVariante);
        nada->setObjectName(u"ia-local-sem-sugestao"_s);
        filhos << nada;
    } else {
        auto* topo = new QWidget;
        auto* l = new QHBoxLayout(topo);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        // The name and the picture fall back independently: a model without a family gives its own
        // name to the tile, and one without its own picture gets the one known for its family. A
        // model can need either fallback, both or neither.
        l->addWidget(
            new LogoDoModelo(_ia.logos(), s->modelo.familia.isEmpty() ? s->modelo.nome : s->modelo.familia,
                             !s->modelo.logo.isEmpty() ? s->modelo.logo : _ia.logoDe(s->modelo.familia),
                             corDaFamilia(s->modelo.familia), 36));
        QLabel* nome = linhaDeTexto(s->modelo.nome, c.naSuperficie, tema::Papel::corpo, true);
        nome->setObjectName(u"ia-local-sugestao-nome"_s);
        l->addWidget(nome, 1);
        filhos << topo;
        // The context is shown in units of 1024 tokens, so 8192 reads 8K. The four facts are
        // joined into one string so that they wrap as a single line of text.
        QLabel* fatos =
            linhaDeTexto(QStringList{s->quantizacao(), QString::number(s->contexto / 1024) + u"K"_s,
                                     s->aceleracao, planejamento::rotuloDeCarga(s->veredito.selo)}
                             .join(u" · "_s),
                         c.naSuperficie);
        fatos->setObjectName(u"ia-local-sugestao-fatos"_s);
        filhos << fatos;
        filhos << linhaDeTexto(s->porque(), c.naSuperficieVariante);
        filhos << linhaDeTexto(idioma::t(u"Estimativa: {n} GB de memória"_s)
                                   .replace(u"{n}"_s, cabimento::gb(s->veredito.memoriaNecessaria)),
                               c.naSuperficie);
        auto* usar = componentes::botao(idioma::t(u"Usar sugestão"_s), "preenchido");
        usar->setObjectName(u"ia-local-usar-sugestao"_s);
        usar->setEnabled(!_ocupado);
        // Keeps a copy of the suggestion as drawn. The click applies what the card shows, even
        // when the catalogue or the profile has changed since and sugestaoAtual() would now answer
        // differently.
        connect(usar, &QPushButton::clicked, this, [eu, sugestao = *s] {
            if (eu) assincrono::soltar(eu->usarSugestao(sugestao), u"[ia-local] sugestão: "_s);
        });
        filhos << linhaDeBotoes({usar});
    }
    return bl::cartao(u"brilhos"_s, idioma::t(u"Recomendado para você"_s),
                      idioma::t(u"O que você quer fazer?"_s), nullptr, filhos, u"ia-local-sugestao"_s);
}

// Takes the suggestion by value because the work outlives the click: the redraw below replaces the
// button whose handler owns the original, and a reference to it could dangle from then on. The
// method either hands over to the download or applies the suggestion at once.
QCoro::Task<> IaLocalPage::usarSugestao(SugestaoLocal s) {
    // Decided before _ocupado is looked at. This path neither tests nor sets the flag here, so the
    // page is not marked busy by this method while a download runs.
    if (!_ia.jaBaixado(s.modelo)) {
        // Not on this computer yet: the licence and the disk first; the service applies the
        // suggestion once the download completes.
        co_await pedirLicencaEBaixar(s.modelo, s);
        co_return;
    }
    // Nothing suspends between this test and the setting of the flag, so of two quick clicks the
    // second finds it set and leaves. The disabled button alone would not do, as it changes only
    // with the redraw.
    if (_ocupado) co_return;
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    _ocupado = true;
    redesenhar();
    try {
        co_await ia.aplicarSugestao(s);
    } catch (const std::exception& e) {
        // The service keeps its own result sentence, which the card shows.
        qDebug().noquote() << u"[ia-local] sugestão: "_s + QString::fromUtf8(e.what());
    }
    // The page may have been closed during the wait, and its members must not be touched then.
    // When it is still there, success and a caught failure both go on to clear the flag, so the
    // buttons come back in either case.
    if (!eu) co_return;
    _ocupado = false;
    redesenhar();
}

// Shows the file in use, or an invitation to the catalogue when there is none. The button in the
// header is there in both cases and leads to the tab of models, not to the catalogue.
QWidget* IaLocalPage::_cartaoModeloAtivo() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    if (!modelo) {
        filhos << bl::vazio(u"vazio"_s, idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s),
                            _botaoParaAba(idioma::t(u"Abrir o catálogo"_s), AbaDaIaLocal::catalogo,
                                          u"ia-local-abrir-catalogo"_s));
    } else {
        QLabel* nome = linhaDeTexto(modelo->nome, c.naSuperficie, tema::Papel::corpo, true);
        nome->setObjectName(u"ia-local-modelo-ativo-nome"_s);
        auto* linha = new QWidget;
        auto* l = new QHBoxLayout(linha);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(10);
        l->addWidget(logoDoArquivo(modelo->nome, 36));
        l->addWidget(nome, 1);
        filhos << linha;
        QList<QWidget*> pecas;
        // The family is recognised from the file's name and may be empty, in which case its pill
        // is left out rather than shown blank.
        const QString familia = logos::familiaPeloNome(modelo->nome);
        if (!familia.isEmpty()) pecas << bl::pastilha(u"cerebro"_s, familia);
        pecas << bl::pastilha(u"arquivo"_s, cabimento::gb(modelo->tamanho) + u" GB"_s);
        // Also read from the name, which need not carry it. This pill stays in place and says that
        // the value was not given.
        pecas << bl::pastilha(
            u"ferramenta"_s,
            EspecificacaoDoModelo::quantizacaoDoNome(modelo->nome).value_or(idioma::t(u"Não informada"_s)));
        pecas << bl::seloCabimento(_ia.veredito(_ia.especificacaoDe(*modelo)));
        filhos << linhaDePastilhas(pecas);
    }
    QWidget* trocar = _botaoParaAba(idioma::t(u"Trocar"_s), AbaDaIaLocal::modelos, u"ia-local-trocar"_s);
    return bl::cartao(u"cerebro"_s, idioma::t(u"Modelo ativo"_s), std::nullopt, trocar, filhos,
                      u"ia-local-modelo-ativo"_s);
}

// Shared by the overview card and the engine tab, each with its own instance. Label and enabled
// state are fixed when it is built, so testarMotor() checks both conditions again at the click and
// redraws when the test starts and ends.
QWidget* IaLocalPage::_botaoTestar() {
    auto* b = componentes::botao(_testando ? idioma::t(u"Testando…"_s) : idioma::t(u"Testar"_s));
    b->setObjectName(u"ia-local-testar"_s);
    b->setEnabled(_ia.motor.estado() == EstadoDoMotor::ligado && !_testando);
    QPointer<IaLocalPage> eu(this);
    connect(b, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->testarMotor(), u"[ia-local] teste: "_s);
    });
    return b;
}

// Not tied to the engine's state, unlike the test button, so the log can still be opened after a
// failed start or with the engine off.
QWidget* IaLocalPage::_botaoRegistro() {
    auto* b = componentes::botao(idioma::t(u"Registro do motor"_s));
    b->setObjectName(u"ia-local-registro"_s);
    QPointer<IaLocalPage> eu(this);
    connect(b, &QPushButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->verRegistro(), u"[ia-local] registro: "_s);
    });
    return b;
}

// Brings together what the engine reports about itself and what is estimated for the active model.
// The two are kept on separate lines because they can differ, and the estimate is there even when
// the engine is not running.
QWidget* IaLocalPage::_cartaoMotor() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    const MotorLocal& motor = _ia.motor;
    QList<QWidget*> filhos;
    QLabel* rotulo = linhaDeTexto(estado_visivel::rotuloDoEstado(estado),
                                  estado_visivel::corDoEstado(estado, c), tema::Papel::corpo, true);
    rotulo->setObjectName(u"ia-local-motor-estado"_s);
    filhos << rotulo;
    // Depends on the text and not on the state, so a message the engine still holds is shown
    // whatever state it is in.
    if (!motor.erro().isEmpty()) {
        QLabel* erro = linhaDeTexto(motor.erro(), c.erro);
        erro->setObjectName(u"ia-local-motor-erro"_s);
        filhos << erro;
    }
    // A running engine keeps the size it was started with, while the configuration may already
    // hold another. Started at 4096 with 8192 configured since, the card says 4096; once the
    // engine stops, or when it has no request to read, it says 8192.
    const qint64 contexto = motor.estado() == EstadoDoMotor::ligado && motor.pedido()
                                ? motor.pedido()->contexto
                                : _ia.config.contexto;
    filhos << linhaDePastilhas(
        {bl::pastilha(u"documento"_s,
                      idioma::t(u"{n} tokens"_s).replace(u"{n}"_s, QString::number(contexto))),
         bl::pastilha(u"raio"_s, motor.tokensPorSegundo()
                                     ? estado_visivel::velocidadeLegivel(*motor.tokensPorSegundo())
                                     : idioma::t(u"Velocidade ainda não medida"_s))});
    // The GPU figure decides whether the line appears at all. When it is known and the RAM figure
    // is not, RAM counts as 0.
    if (const std::optional<qint64> gpu = motor.memoriaGpuAlocada())
        filhos << linhaDeTexto(idioma::t(u"Motor: RAM {ram} GB · GPU {gpu} GB alocados"_s)
                                   .replace(u"{ram}"_s, cabimento::gb(motor.memoriaRamAlocada().value_or(0)))
                                   .replace(u"{gpu}"_s, cabimento::gb(*gpu)),
                               c.naSuperficie);
    // Needs both an active model and a verdict for it; without either, the estimate and its
    // explanatory note are left out together.
    if (const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo()) {
        if (const std::optional<Veredito> v = _ia.veredito(_ia.especificacaoDe(*modelo))) {
            filhos << linhaDeTexto(idioma::t(u"Memória estimada do motor: {n} GB"_s)
                                       .replace(u"{n}"_s, cabimento::gb(v->memoriaNecessaria)),
                                   c.naSuperficie);
            filhos << linhaDeTexto(idioma::t(u"Pesos + cache + buffers; não é uma leitura do processo."_s),
                                   c.naSuperficieVariante, tema::Papel::legenda);
        }
    }
    // The test comes first and the log last. The two buttons between them exclude each other,
    // since one needs the engine running and the other needs it in error.
    QList<QWidget*> botoes{_botaoTestar()};
    QPointer<IaLocalPage> eu(this);
    if (motor.estado() == EstadoDoMotor::ligado) {
        auto* usar = componentes::botao(idioma::t(u"Usar no chat"_s), "preenchido");
        usar->setObjectName(u"ia-local-usar-no-chat"_s);
        connect(usar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->usarNoChat(), u"[ia-local] usar no chat: "_s);
        });
        botoes << usar;
    }
    // Offered only while local AI is switched on in the configuration. With it switched off, an
    // error remains as text and there is nothing to start again.
    if (motor.estado() == EstadoDoMotor::erro && _ia.config.ativo) {
        auto* religar = componentes::botao(idioma::t(u"Religar"_s));
        religar->setObjectName(u"ia-local-religar"_s);
        religar->setEnabled(!_ocupado);
        connect(religar, &QPushButton::clicked, this, [eu] {
            if (eu) assincrono::soltar(eu->religar(), u"[ia-local] religar: "_s);
        });
        botoes << religar;
    }
    botoes << _botaoRegistro();
    filhos << linhaDeBotoes(botoes);
    return bl::cartao(u"raio"_s, idioma::t(u"Motor"_s), std::nullopt, nullptr, filhos, u"ia-local-motor"_s);
}

// The bar and the text answer different questions: the bar marks an analysis in progress, the
// waiting text means there is no profile yet. During a repeated analysis the earlier figures
// therefore stay visible under the bar.
QWidget* IaLocalPage::_cartaoComputador() {
    const tema::Cores& c = tema::atual().cores();
    auto* denovo = componentes::botaoDeIcone(u"atualizar"_s, idioma::t(u"Analisar de novo"_s));
    denovo->setObjectName(u"ia-local-analisar"_s);
    denovo->setEnabled(!_ia.analisando);
    QPointer<IaLocalPage> eu(this);
    connect(denovo, &QToolButton::clicked, this, [eu] {
        if (eu) assincrono::soltar(eu->reanalisarHardware(), u"[ia-local] hardware: "_s);
    });
    QList<QWidget*> filhos;
    if (_ia.analisando) filhos << barraIndeterminada();
    if (!_ia.perfil) {
        filhos << linhaDeTexto(idioma::t(u"Analisando memória, placa de vídeo e processador…"_s),
                               c.naSuperficieVariante);
    } else {
        const PerfilDoComputador& p = *_ia.perfil;
        if (!p.cpu.isEmpty()) filhos << linhaDeTexto(p.cpu, c.naSuperficie, tema::Papel::corpo, true);
        // A total of 0 means there is no usable reading, so the free amount is withheld instead of
        // being passed as if it had been measured.
        filhos << bl::barraMemoria(idioma::t(u"Memória (RAM)"_s), p.ramTotal,
                                   p.ramTotal > 0 ? std::optional(p.ramLivre) : std::nullopt);
        const GpuDetectada* gpu = p.melhorGpu();
        // Three cases: the best card, else the first one in the list, else none. melhorGpu() can
        // return null although cards were found; the first one is then named, but without a VRAM
        // bar, which needs the best card's figures.
        const QString placa = gpu ? gpu->nome : !p.gpus.isEmpty() ? p.gpus.first().nome : QString();
        filhos << linhaDeTexto(placa.isEmpty()
                                   ? idioma::t(u"Placa de vídeo: nenhuma encontrada"_s)
                                   : idioma::t(u"Placa de vídeo: {nome}"_s).replace(u"{nome}"_s, placa),
                               c.naSuperficie);
        if (gpu) filhos << bl::barraMemoria(u"VRAM"_s, gpu->vram, gpu->vramLivre);
        if (p.appleSilicon)
            filhos << linhaDeTexto(idioma::t(u"RAM e GPU compartilham a mesma memória."_s),
                                   c.naSuperficieVariante, tema::Papel::legenda);
    }
    return bl::cartao(u"computador"_s, idioma::t(u"Seu computador"_s), std::nullopt, denovo, filhos,
                      u"ia-local-hardware-resumo"_s);
}

QWidget* IaLocalPage::_cartaoUsoRecente() {
    const tema::Cores& c = tema::atual().cores();
    // A theme may leave the tertiary colour unset, which QColor reports as invalid. The secondary
    // colour then keeps the second graph drawn in a colour of the theme.
    const QColor terciaria = c.terciaria.isValid() ? c.terciaria : c.secundaria;
    // Draws the samples the page already holds and measures nothing itself, so the graphs move
    // only when the lists have grown and the page is redrawn.
    return bl::cartao(
        u"relogio"_s, idioma::t(u"Uso recente"_s), idioma::t(u"Só nesta sessão, sem enviar dados."_s),
        nullptr,
        {bl::miniGrafico(idioma::t(u"Velocidade medida (tokens/s)"_s), _velocidades, c.primaria),
         bl::miniGrafico(idioma::t(u"RAM do PC em uso (GB)"_s), _memorias, terciaria)},
        u"ia-local-uso-recente"_s);
}

QWidget* IaLocalPage::_cartaoSaude() {
    const tema::Cores& c = tema::atual().cores();
    QList<QWidget*> filhos;
    const GpuDetectada* gpu = _ia.perfil ? _ia.perfil->melhorGpu() : nullptr;
    // The pointer is null both without a profile and without a best card. Those two cases and a
    // card that gives no temperature all end in the same sentence. A reading is rounded to whole
    // degrees, so 71.5 shows as 72.
    filhos << linhaDeTexto(gpu && gpu->temperatura
                               ? idioma::t(u"Temperatura da GPU: {n} °C"_s)
                                     .replace(u"{n}"_s, QString::number(std::llround(*gpu->temperatura)))
                               : idioma::t(u"Temperatura: sensor indisponível"_s),
                           c.naSuperficie);
    const bool comErro = _ia.motor.estado() == EstadoDoMotor::erro;
    filhos << linhaDeTexto(comErro && !_ia.motor.erro().isEmpty()
                               ? _ia.motor.erro()
                               : idioma::t(u"Nenhum erro do motor registrado nesta sessão."_s),
                           comErro ? c.erro : c.naSuperficie);
    filhos << linhaDeTexto(idioma::t(u"A memória exibida é do PC inteiro."_s), c.naSuperficieVariante,
                           tema::Papel::legenda);
    return bl::cartao(u"escudo"_s, idioma::t(u"Saúde"_s), std::nullopt, nullptr, filhos, u"ia-local-saude"_s);
}

QWidget* IaLocalPage::_cartaoQuemUsa() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    QLabel* pc = linhaDeTexto(
        idioma::t(u"Este PC: {estado}"_s).replace(u"{estado}"_s, estado_visivel::rotuloDoEstado(estado)),
        c.naSuperficie);
    pc->setObjectName(u"ia-local-este-pc"_s);
    // The computer's phone bridge: its live sessions and the teams whose queues may run here.
    const PonteDoPc& ponte = _ia.ponteDoPc();
    QLabel* celular = linhaDeTexto(idioma::t(u"Celular: {n} sessões conectadas"_s)
                                       .replace(u"{n}"_s, QString::number(ponte.sessoesAtivas())),
                                   c.naSuperficie);
    celular->setObjectName(u"ia-local-celular-sessoes"_s);
    QLabel* equipe = linhaDeTexto(
        idioma::t(u"Equipe: {n} autorizações"_s).replace(u"{n}"_s, QString::number(ponte.equipes().size())),
        c.naSuperficie);
    equipe->setObjectName(u"ia-local-equipe-autorizacoes"_s);
    return bl::cartao(u"conta"_s, idioma::t(u"Quem pode usar"_s), std::nullopt, nullptr,
                      {pc, celular, equipe,
                       linhaDeTexto(idioma::t(u"Conexões e permissões, não pedidos em execução."_s),
                                    c.naSuperficieVariante, tema::Papel::legenda)},
                      u"ia-local-quem-usa"_s);
}

// Infers the label from the computer, the engine's request and the configuration; the first rule
// that matches wins, so their order matters. What is left at the end is named Vulkan / CPU because
// nothing tested here tells the two apart.
QString IaLocalPage::_backend() const {
    const std::optional<PerfilDoComputador>& perfil = _ia.perfil;
    if (perfil && perfil->appleSilicon) return u"Metal"_s;
    // Stands before the CUDA rule: a request with 0 layers on the GPU runs on the processor even
    // where CUDA is installed and preferred. Without a request the rule is skipped and the label
    // describes what the settings point to.
    if (const PedidoPtr p = _ia.motor.pedido(); p && p->camadasNaGpu == 0) return u"CPU"_s;
    if (perfil && perfil->sistema == u"macos") return u"CPU"_s;
    // Both are needed: the preference alone does not help when CUDA is not installed, and an
    // installed CUDA is not named when the person prefers otherwise.
    if (_ia.config.preferirCuda && _ia.cudaInstalado()) return u"CUDA"_s;
    return u"Vulkan / CPU"_s;
}

QList<QWidget*> IaLocalPage::_abaMotorLocal() {
    const tema::Cores& c = tema::atual().cores();
    const EstadoVisivel estado = estado_visivel::estadoVisivelDe(_ia);
    const MotorLocal& motor = _ia.motor;
    QList<QWidget*> filhos;
    QList<QWidget*> pecas{bl::pastilha(u"memoria"_s, estado_visivel::rotuloDoEstado(estado)),
                          bl::pastilha(u"computador"_s, _backend())};
    // The index relies on the list above, where the backend pill is second. The speed pill is
    // optional and is appended after this, so it cannot shift the position.
    pecas[1]->setObjectName(u"ia-local-backend"_s);
    if (motor.tokensPorSegundo())
        pecas << bl::pastilha(u"raio"_s, estado_visivel::velocidadeLegivel(*motor.tokensPorSegundo()));
    filhos << linhaDePastilhas(pecas);
    const QString nome = _nomeDoModelo();
    // One label serves both cases, and bold is kept for a real model name so that the invitation
    // to choose one does not look like a name.
    QLabel* modelo =
        linhaDeTexto(nome.isEmpty() ? idioma::t(u"Nenhum modelo ainda. Escolha um no catálogo."_s) : nome,
                     c.naSuperficie, tema::Papel::corpo, !nome.isEmpty());
    modelo->setObjectName(u"ia-local-motor-modelo"_s);
    filhos << modelo;
    if (!motor.erro().isEmpty()) {
        QLabel* erro = linhaDeTexto(motor.erro(), c.erro);
        erro->setObjectName(u"ia-local-motor-erro"_s);
        filhos << erro;
    }
    filhos << linhaDeBotoes({_botaoTestar(), _botaoRegistro()});
    return {bl::cartao(u"raio"_s, idioma::t(u"Motor"_s),
                       idioma::t(u"Modelo, desempenho e contexto em um só lugar."_s), nullptr, filhos,
                       u"ia-local-motor-painel"_s),
            bl::cartao(u"documento"_s, idioma::t(u"Janela de contexto"_s),
                       idioma::t(u"Mais contexto usa mais memória. Compare a carga antes de aplicar."_s),
                       nullptr, {_seletorDeContexto()}, u"ia-local-janela-de-contexto"_s)};
}

// An empty list means that there is no active model or no profile to plan with, and
// _seletorDeContexto() turns it into a hint. With both, the planner rates the sizes for this model
// on this computer.
QList<OpcaoDeContexto> IaLocalPage::opcoesDeContexto() const {
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    const std::optional<PerfilDoComputador> perfil = _ia.perfilParaPlanejar();
    if (!modelo || !perfil) return {};
    // The measured speed belongs to the size the running engine serves this model at.
    std::optional<qint64> emUso;
    // All three conditions must hold. If the engine is stopped or serves another file, its size
    // says nothing about this model, so emUso stays empty and the speed passed below has no size
    // to belong to.
    if (const PedidoPtr p = _ia.motor.pedido();
        p && _ia.motor.estado() == EstadoDoMotor::ligado && p->caminhoDoModelo == modelo->caminho)
        emUso = p->contexto;
    return planejamento::avaliarContextos(_ia.especificacaoDe(*modelo), *perfil, emUso,
                                          _ia.motor.tokensPorSegundo());
}

QWidget* IaLocalPage::_seletorDeContexto() {
    const tema::Cores& c = tema::atual().cores();
    auto* w = new QWidget;
    w->setObjectName(u"ia-local-seletor-de-contexto"_s);
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    const std::optional<ModeloNoPc> modelo = _ia.modeloAtivo();
    const QList<OpcaoDeContexto> opcoes = opcoesDeContexto();
    // The model is tested here as well because it is dereferenced further down. The list can also
    // be empty with a model present, when the profile is still missing.
    if (!modelo || opcoes.isEmpty()) {
        QLabel* l = linhaDeTexto(idioma::t(u"Escolha um modelo e analise o PC para configurar o contexto."_s),
                                 c.naSuperficieVariante);
        l->setObjectName(u"ia-local-contexto-sem-modelo"_s);
        col->addWidget(l);
        return w;
    }
    // This method drops no option itself: the tiles are exactly those returned by
    // opcoesDeContexto(). An unknown maximum adds the note and is handed on to each tile as
    // unknown.
    const std::optional<qint64> maximo = _ia.especificacaoDe(*modelo).contextoMaximo;
    if (!maximo)
        col->addWidget(
            linhaDeTexto(idioma::t(u"Máximo não informado; opções limitadas a 8K por segurança."_s),
                         c.naSuperficieVariante, tema::Papel::legenda));
    col->addWidget(
        linhaDeTexto(idioma::t(u"Tokens/s dependem do modelo e do PC. Teste o motor para medir."_s),
                     c.naSuperficieVariante, tema::Papel::legenda));
    QPointer<IaLocalPage> eu(this);
    QList<QWidget*> tiles;
    // The marked tile is the one equal to the configured size, not to the size the engine runs at.
    // When the engine could not start again after a choice, the mark still stands on the chosen
    // size. Each handler copies its own token count, since `o` refers to a list local to this
    // method.
    for (const OpcaoDeContexto& o : opcoes)
        tiles << bl::opcaoContexto(
            o, maximo, o.contexto == _ia.config.contexto, _ocupado, [eu, tokens = o.contexto] {
                if (eu) assincrono::soltar(eu->escolherContexto(tokens), u"[ia-local] contexto: "_s);
            });
    // Inside a card: its margins less.
    col->addWidget(new GradeLocal(tiles, _larguraDoMiolo() - 28));
    return w;
}

// Stores the new size and, when local AI is on, starts the engine again with it. The busy flag
// covers the save and the start together, so a second choice made meanwhile is dropped, not
// queued.
QCoro::Task<> IaLocalPage::escolherContexto(qint64 tokens) {
    if (_ocupado) co_return;
    QPointer<IaLocalPage> eu(this);
    IaLocal& ia = _ia;
    _ocupado = true;
    redesenhar();
    // Must precede the two calls below: neither takes the size as an argument, so the
    // configuration is where the new value has to be by then. It is not put back when one of them
    // fails.
    ia.config.contexto = tokens;
    try {
        co_await ia.salvar();
        // An exception from salvar() skips this line, so the engine is not started again after a
        // failed save. With local AI off, the size simply waits in the configuration.
        if (ia.config.ativo) co_await ia.ligarMotor();
    } catch (const std::exception& e) {
        // The engine keeps its own error state and text, which the page shows.
        qDebug().noquote() << u"[ia-local] contexto: "_s + QString::fromUtf8(e.what());
    }
    // Common to success and failure. A closed page stops here, after the service has done its
    // part; an open one gives up the flag and redraws with the new mark and the engine's state.
    if (!eu) co_return;
    _ocupado = false;
    redesenhar();
}

// Sends one real chat request to the running engine and reports whether a complete answer came in
// time. The answer's text is not examined and no speed is worked out here.
QCoro::Task<> IaLocalPage::testarMotor() {
    // Repeats the button's conditions, because the engine can stop between the drawing and the
    // click. No suspension lies between this test and the setting of _testando, so two tests
    // cannot overlap.
    if (_ia.motor.estado() != EstadoDoMotor::ligado || _testando) co_return;
    QPointer<IaLocalPage> eu(this);
    _testando = true;
    redesenhar();
    // Can be null even with the engine on; the body then carries a null model instead of a name.
    const PedidoPtr pedido = _ia.motor.pedido();
    transport::PedidoHttp http{QUrl(_ia.motor.baseUrl() + u"/chat/completions"_s), "POST"};
    http.definirCabecalho("authorization", "Bearer " + _ia.motor.chave().toUtf8());
    http.definirCabecalho("content-type", "application/json; charset=utf-8");
    // A redirect is not followed, so the key in the header goes to the engine's address and no
    // further. A 3xx answer then fails the test for 200 below.
    http.requisicao.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
    http.corpo = corpoDoTeste(pedido ? pedido->apelido : QString());
    http.limiteConexaoMs = conexaoDoTeste.count();
    http.limiteCabecalhoMs = limiteDoTeste.count();
    // One limit over the whole exchange, the reading of the answer included.
    http.cancelamento = CancelamentoDaResposta::criar();
    // A second owner of the same object: `http` is moved into the call below, and the timer and
    // the final check still need it afterwards.
    const std::shared_ptr<CancelamentoDaResposta> cancelamento = http.cancelamento;
    auto limite = std::make_unique<QTimer>();
    limite->setSingleShot(true);
    // Holds the shared object and nothing of the page, so the limit still cuts off the exchange
    // when the page is closed in the middle of a test.
    QObject::connect(limite.get(), &QTimer::timeout, [cancelamento] { cancelamento->cancelar(); });
    limite->start(limiteDoTeste);
    bool ok = false;
    std::unique_ptr<QNetworkAccessManager> cliente = transport::newClient();
    // Keeps any proxy set for the application out of the way: a proxy would look for the engine
    // from its own side and not on this computer.
    cliente->setProxy(QNetworkProxy::NoProxy);
    try {
        // Declared inside the try block, so the response is destroyed before the client that
        // produced it is released below, on the failure path as well.
        std::unique_ptr<transport::RespostaHttp> resposta =
            co_await transport::sendOrThrow(*cliente, std::move(http));
        // The content is discarded. Waiting for it makes the test cover the generation of the
        // answer and not merely the arrival of the headers.
        co_await resposta->corpo();
        // The status is known once the headers arrive, so 200 alone would also accept an answer
        // whose body was cut off. The second condition turns a reached limit into a failure.
        ok = resposta->status() == 200 && !cancelamento->cancelado();
    } catch (const std::exception& e) {
        qDebug().noquote() << u"[ia-local] teste do motor: "_s + QString::fromUtf8(e.what());
    }
    // The timer goes before the client, so the limit can no longer fire once the exchange is over.
    limite.reset();
    // At once, with any connection still open.
    cliente.reset();
    if (!eu) co_return;
    aviso(ok ? idioma::t(u"Teste concluído. A velocidade vem do registro do motor."_s)
             : idioma::t(u"Não foi possível testar o motor agora."_s));
    // Reached after success, failure and a reached limit alike, so the redraw gives the button its
    // normal label back and a new test can start.
    _testando = false;
    redesenhar();
}
