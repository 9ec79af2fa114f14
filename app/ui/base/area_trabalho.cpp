/*
 * Keeps the workspace layout: the side panel, dock and explorer sizes shared by the whole window,
 * an open/closed state per conversation, and the list of conversations in the mosaic. `carregar`
 * fills the sizes and layouts from the store. Later layout changes alter memory first, then go
 * through `_salvar`, which writes one whole object and emits `mudou`. The mosaic and its ceiling
 * stay out of that object and only emit `mudou`. Permission is checked on reading as well as on
 * changing, because the mode can change while a layout is stored. The free functions at the top
 * work only from their arguments.
 */
#include "ui/base/area_trabalho.h"
#include "core/app_state/conversa_aberta/conversa_aberta.h"

#include "core/base/assincrono.h"
#include "core/texto/idioma.h"
#include "data/store.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// One row ties a panel to the name written in the saved layout and to its untranslated label.
// Changing `nome` makes layouts saved under the old name load as `resumo`.
struct Tipo {
    Painel painel;
    const char* nome;
    const char* rotulo;
};
constexpr Tipo tipos[] = {
    {Painel::projeto, "projeto", "Projeto"},          {Painel::arquivo, "arquivo", "Visualizador"},
    {Painel::biblioteca, "biblioteca", "Biblioteca"}, {Painel::resumo, "resumo", "Resumo"},
    {Painel::terminal, "terminal", "Terminal"},       {Painel::navegador, "navegador", "Navegador"},
    {Painel::tarefas, "tarefas", "Tarefas"}};

// Layout key used while no conversation is open; it sits in the same map as the conversation ids.
constexpr auto chaveAvulsa = "_avulsa";

// A missing key or a value of another type gives `padrao`. The range is left to the caller, which
// clamps: a saved "altura" of 900 becomes 700.
double numeroOu(const Json& objeto, const char* chave, double padrao) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_number() ? v->get<double>() : padrao;
}

// Only a JSON `true` counts; 1 or "true" reads as false.
bool exatamenteVerdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}
} // namespace

namespace area_trabalho {

// Too narrow or too low gives 0 whatever the other side is. Otherwise height alone decides: 800 ×
// 450 gives 1, 800 × 600 gives 3.
int tetoDoMosaicoParaEspaco(double largura, double altura) {
    if (largura < 680) return 0;
    if (altura < 300) return 0;
    if (altura >= 600) return 3;
    return 1;
}

// With no `default`, a compiler that warns about unhandled enumerators points here when a panel is
// added.
bool temTela(Painel painel) {
    switch (painel) {
    case Painel::biblioteca:
    case Painel::navegador:
        return false;
    case Painel::resumo:
    case Painel::projeto:
    case Painel::arquivo:
    case Painel::terminal:
    case Painel::tarefas:
        break;
    }
    return true;
}

AtividadeDoPainel calcularAtividadeDoPainel(const QStringList& ferramentasEmCurso, Painel painel,
                                            const EntradasDaAtividade& e) {
    static const QStringList arquivos = {
        u"ler_arquivo"_s,        u"escrever_arquivo"_s,   u"editar_arquivo"_s,     u"aplicar_patch"_s,
        u"remover_arquivo"_s,    u"listar_pasta"_s,       u"encontrar_arquivos"_s, u"buscar_arquivos"_s,
        u"criar_planilha"_s,     u"editar_planilha"_s,    u"criar_documento"_s,    u"editar_documento"_s,
        u"criar_apresentacao"_s, u"editar_apresentacao"_s};
    static const QStringList comandos = {u"rodar_comando"_s, u"rodar_em_segundo_plano"_s,
                                         u"validar_projeto"_s};
    static const QStringList web = {u"pesquisar_internet"_s, u"ler_pagina"_s, u"ver_navegador_aberto"_s};
    // Counts running calls, not distinct tools: two `ler_arquivo` at once count as 2. A tool in
    // none of the three lists lights no panel.
    const auto quantos = [&](const QStringList& conjunto) {
        return int(std::count_if(ferramentasEmCurso.cbegin(), ferramentasEmCurso.cend(),
                                 [&](const QString& nome) { return conjunto.contains(nome); }));
    };
    AtividadeDoPainel a;
    switch (painel) {
    case Painel::projeto:
        a.contagem = quantos(arquivos);
        a.ocupado = a.contagem > 0;
        break;
    case Painel::terminal: {
        const int k = quantos(comandos);
        a.ocupado = k >= 1 || e.processosRodando > 0;
        // Commands and background processes add up: 2 processes and 1 `rodar_comando` give 3.
        a.contagem = e.processosRodando + k;
        a.terminalLigado = e.terminalLigado;
        a.terminalConectando = e.terminalConectando;
        a.terminalFalhou = e.terminalFalhou;
        break;
    }
    case Painel::navegador:
        a.contagem = quantos(web);
        a.ocupado = e.navegadorCarregando || a.contagem > 0;
        break;
    case Painel::tarefas:
        a.ocupado = e.tarefasRodando > 0;
        a.contagem = e.tarefasRodando;
        // An unseen failure shows only once no task runs, so the busy state takes precedence.
        a.falhaNaoVista = e.tarefasRodando == 0 && e.falhasNaoVistas > 0;
        break;
    case Painel::arquivo:
    case Painel::biblioteca:
    case Painel::resumo:
        break;
    }
    return a;
}

} // namespace area_trabalho

QString AreaTrabalho::texto(Painel painel) {
    for (const Tipo& t : tipos)
        if (t.painel == painel) return QString::fromLatin1(t.nome);
    return {};
}

// Inverse of `texto`; the match is exact, including case.
std::optional<Painel> AreaTrabalho::dePainel(const QString& nome) {
    for (const Tipo& t : tipos)
        if (nome == QLatin1StringView(t.nome)) return t.painel;
    return std::nullopt;
}

// Translated at each call, since the table holds the source text.
QString AreaTrabalho::rotulo(Painel painel) {
    for (const Tipo& t : tipos)
        if (t.painel == painel) return idioma::t(QString::fromUtf8(t.rotulo));
    return {};
}

void AreaTrabalho::carregar() {
    const std::optional<Json> salvo = _anfitriao.store().areaTrabalho();
    // Nothing usable saved: the members keep their initial values.
    if (!salvo || !salvo->is_object()) return;
    _alturaDaDoca = std::clamp(numeroOu(*salvo, "altura", 260), 140.0, 700.0);
    _larguraDoPainel = std::clamp(numeroOu(*salvo, "largura", 380), 280.0, 720.0);
    _larguraDoExplorador = std::clamp(numeroOu(*salvo, "larguraExplorador", 280), 200.0, 560.0);
    const Json* porConversa = json::campo(*salvo, "porConversa");
    if (!porConversa || !porConversa->is_object()) return;
    for (const auto& [chave, valor] : porConversa->items()) {
        if (!valor.is_object()) continue;
        LayoutConversa l;
        l.doca = exatamenteVerdadeiro(valor, "doca");
        l.painel = exatamenteVerdadeiro(valor, "painel");
        const Json* qual = json::campo(valor, "qual");
        // A missing, non-text or unknown name falls back to `resumo`, while the two flags of the
        // same entry are still kept.
        l.qual = dePainel(qual && qual->is_string() ? json::qs(*qual) : QString()).value_or(Painel::resumo);
        _layouts.insert(QString::fromStdString(chave), l);
    }
}

QString AreaTrabalho::_chaveAtual() const {
    const std::optional<QString> id = _anfitriao.idDaConversaAberta();
    return id && !id->isEmpty() ? *id : QString::fromLatin1(chaveAvulsa);
}

AreaTrabalho::LayoutConversa& AreaTrabalho::_atualMutavel() {
    // A layout comes into being the first time it is asked for; it is written with the
    // next save.
    return _layouts[_chaveAtual()];
}

const AreaTrabalho::LayoutConversa& AreaTrabalho::atual() {
    // Reading a conversation's layout makes none: every conversation opened would otherwise
    // leave one behind, in memory and in every later save.
    static const LayoutConversa padrao;
    const auto it = _layouts.constFind(_chaveAtual());
    return it == _layouts.cend() ? padrao : *it;
}

// Gives a copy, and tells "no layout stored" apart from a default one, which `atual` does not.
std::optional<AreaTrabalho::LayoutConversa> AreaTrabalho::layoutDe(const QString& chave) const {
    const auto it = _layouts.constFind(chave);
    if (it == _layouts.cend()) return std::nullopt;
    return *it;
}

bool AreaTrabalho::painelPermitido(Painel painel) const {
    if (painel != Painel::projeto && painel != Painel::terminal) return true;
    return _anfitriao.modoCodigo() && !_anfitriao.modoZu();
}

// The stored flag is left alone when the mode forbids the panel, so the panel shows again once the
// mode allows it.
bool AreaTrabalho::painelAberto() {
    const LayoutConversa& l = atual();
    return l.painel && painelPermitido(l.qual);
}

bool AreaTrabalho::docaAberta() {
    return atual().doca && painelPermitido(Painel::terminal);
}

void AreaTrabalho::_salvar() {
    Json porConversa = Json::object();
    for (auto it = _layouts.cbegin(); it != _layouts.cend(); ++it)
        // A layout as a new conversation has it says nothing worth keeping.
        if (it->doca || it->painel || it->qual != Painel::resumo)
            porConversa[it.key().toStdString()] =
                Json{{"doca", it->doca}, {"painel", it->painel}, {"qual", texto(it->qual).toStdString()}};
    // The sizes go in every save, since the object is written whole.
    Json objeto = {{"altura", _alturaDaDoca},
                   {"largura", _larguraDoPainel},
                   {"larguraExplorador", _larguraDoExplorador},
                   {"porConversa", porConversa}};
    // The write is not awaited; the layout in memory stays as set whatever happens to it.
    assincrono::soltar(
        [](Store& store, Json o) -> QCoro::Task<> {
            // The lambda captures nothing: the JSON is moved into a parameter, which the coroutine
            // keeps while suspended. The store is held by reference, so it must outlive the write.
            co_await store.setAreaTrabalho(std::move(o));
        }(_anfitriao.store(), std::move(objeto)),
        u"[area] não salvei: "_s);
    Q_EMIT mudou();
}

void AreaTrabalho::mostrarPainelEm(Painel painel) {
    if (!painelPermitido(painel)) return;
    LayoutConversa& l = _atualMutavel();
    // Already showing: no write and no signal, so repeated calls cost nothing.
    if (l.painel && l.qual == painel) return;
    l.qual = painel;
    l.painel = true;
    _salvar();
}

// Works as a toggle, unlike `mostrarPainelEm`. With `resumo` open, asking for `tarefas` switches
// to it; asking again closes the panel but leaves `qual` at `tarefas`.
void AreaTrabalho::abrirPainelEm(Painel painel) {
    if (!painelPermitido(painel)) return;
    LayoutConversa& l = _atualMutavel();
    if (l.painel && l.qual == painel) {
        l.painel = false;
    } else {
        l.qual = painel;
        l.painel = true;
    }
    _salvar();
}

void AreaTrabalho::alternarDoca() {
    if (!painelPermitido(Painel::terminal)) return;
    LayoutConversa& l = _atualMutavel();
    l.doca = !l.doca;
    _salvar();
}

void AreaTrabalho::redimensionarPainel(double delta) {
    // A positive delta narrows the panel: 380 with 50 gives 330, and with -500 stops at 720.
    _larguraDoPainel = std::clamp(_larguraDoPainel - delta, 280.0, 720.0);
    _salvar();
}

void AreaTrabalho::redimensionarDoca(double delta) {
    _alturaDaDoca = std::clamp(_alturaDaDoca - delta, 140.0, 700.0);
    _salvar();
}

void AreaTrabalho::redimensionarExplorador(double delta) {
    // The sign is the reverse of the other two: a positive delta widens the explorer.
    _larguraDoExplorador = std::clamp(_larguraDoExplorador + delta, 200.0, 560.0);
    _salvar();
}

void AreaTrabalho::abrirNoMosaico(const QString& conversaId) {
    // The size can exceed a lowered ceiling, hence `>=`: with three ids kept and a ceiling of 1, a
    // new one is refused.
    if (_mosaico.contains(conversaId) || _mosaico.size() >= _teto) return;
    _mosaico << conversaId;
    Q_EMIT mudou();
}

void AreaTrabalho::fecharDoMosaico(const QString& conversaId) {
    // Ids hidden beyond the ceiling are removed too.
    if (_mosaico.removeAll(conversaId) > 0) Q_EMIT mudou();
}

void AreaTrabalho::ajustarTetoDoMosaico(int teto) {
    if (teto == _teto) return;
    // A lower ceiling hides the ids beyond it without forgetting them: a window shrunk for a
    // moment gives its panels back when it grows again.
    _teto = teto;
    Q_EMIT mudou();
}

// Emits `mudou` twice when the conversation was in the mosaic and also had a layout; the first
// comes while the layout still exists.
void AreaTrabalho::descartar(const QString& conversaId) {
    fecharDoMosaico(conversaId);
    if (_layouts.remove(conversaId) > 0) _salvar();
}
