// What the room page reads out of its state for the header and the bubbles (the other
// members, who is here, the live activity, ticks and readers) and the actions on one message
// (its menu, pin, task, report, block, delete for everybody, reactions). Nothing here keeps
// state of its own but the reacting flag; every text is recomputed at each redraw.

#include "equipe/sala_page.h"

#include "core/base/relogio.h"
#include "core/portas/conta_de_sync.h"
#include "core/texto/idioma.h"
#include "sync/zu_sync.h"

#include <QPointer>
#include <QScopeGuard>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QString contaAgora() {
    const app_state::ContaDeSync* sync = app_state::contaDeSync();
    return sync ? sync->idDaConta() : QString();
}

QString textoDe(const Json& mapa, const char* chave) {
    const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr;
    return v && !v->is_null() ? json::formaDeTexto(*v) : QString();
}

qint64 inteiroDe(const Json& mapa, const char* chave) {
    const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr;
    if (!v || !v->is_number()) return 0;
    if (v->is_number_integer()) return v->is_number_unsigned() ? qint64(v->get<quint64>()) : v->get<qint64>();
    const double d = v->get<double>();
    return std::isfinite(d) ? qint64(std::trunc(d)) : 0;
}

bool verdadeiro(const Json& mapa, const char* chave) {
    const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr;
    return v && v->is_boolean() && v->get<bool>();
}

QList<Json> listaDe(const Json& mapa, const char* chave) {
    QList<Json> r;
    if (const Json* v = mapa.is_object() ? json::campo(mapa, chave) : nullptr; v && v->is_array())
        for (const Json& x : *v)
            r << x;
    return r;
}

// A presence entry's person: "user_id", else "id".
QString pessoaDaPresenca(const Json& p) {
    const QString u = textoDe(p, "user_id");
    return u.isEmpty() ? textoDe(p, "id") : u;
}

QString nomesJuntos(const QStringList& nomes) {
    return nomes.join(u", "_s);
}

bool fixada(const MensagemDaSala& m) {
    const Json* extra = json::campo(m.mapa, "extra");
    return extra && extra->is_object() && verdadeiro(*extra, "fixada");
}

} // namespace

namespace sala_page {

std::optional<int> larguraDoPainel(double larguraDoCorpo) {
    if (!(larguraDoCorpo >= kMenorCorpoComPainel)) return std::nullopt;
    return int(std::lround(std::clamp(larguraDoCorpo * 0.34, 320.0, 400.0)));
}

QString tituloDaTarefa(const QString& texto) {
    const qsizetype quebra = texto.indexOf(u'\n');
    return quebra < 0 ? texto : texto.left(quebra);
}

QStringList reacoesRapidas() {
    return {u"👍"_s, u"\u2764\uFE0F"_s, u"😂"_s, u"😮"_s, u"✅"_s, u"🙏"_s};
}

} // namespace sala_page

bool SalaPage::ehCanal() const {
    return textoDe(_sala, "tipo") == u"canal";
}

bool SalaPage::ehDireta() const {
    return textoDe(_sala, "tipo") == u"direta";
}

QStringList SalaPage::outros() const {
    const QString eu = contaAgora();
    QStringList r;
    for (const Json& x : listaDe(_sala, "membros")) {
        const QString id = json::formaDeTexto(x);
        if (id != eu && id != u"ia") r << id;
    }
    return r;
}

std::optional<Json> SalaPage::pessoa(const QString& id) const {
    for (const Json& p : listaDe(_sala, "pessoas"))
        if (textoDe(p, "id") == id) return p;
    for (const Json& m : _membrosDaEquipe)
        if (textoDe(m, "user_id") == id)
            return Json{{"id", json::js(id)}, {"nome", m.value("nome", Json(""))}};
    return std::nullopt;
}

bool SalaPage::iaAoVivo() const {
    for (const MensagemDaSala& m : _mensagens)
        if (m.tipo() == u"ia" && (m.estado() == u"pensando" || m.estado() == u"escrevendo")) return true;
    for (const Json& p : _presenca)
        if (pessoaDaPresenca(p) == u"ia" && verdadeiro(p, "digitando")) return true;
    return false;
}

QString SalaPage::atividadeAoVivo() const {
    QStringList gravando;
    for (const Json& p : _presenca)
        if (verdadeiro(p, "digitando") && textoDe(p, "estado") == u"gravando")
            gravando << sala_page::primeiroNome(textoDe(p, "nome"));
    if (!gravando.isEmpty()) return nomesJuntos(gravando) + u' ' + idioma::t(u"gravando áudio…"_s);
    if (iaAoVivo()) {
        for (const MensagemDaSala& m : _mensagens)
            if (m.tipo() == u"ia" && m.estado() == u"escrevendo" && !m.texto().isEmpty())
                return idioma::t(u"IA escrevendo…"_s);
        return idioma::t(u"IA pensando…"_s);
    }
    const QString eu = contaAgora();
    QStringList digitando;
    for (const Json& p : _presenca)
        if (verdadeiro(p, "digitando") && pessoaDaPresenca(p) != eu)
            if (const QString n = sala_page::primeiroNome(textoDe(p, "nome")); !n.isEmpty()) digitando << n;
    if (!digitando.isEmpty()) return nomesJuntos(digitando) + u' ' + idioma::t(u"digitando…"_s);
    return {};
}

QString SalaPage::quemEsta(const std::function<QString(qint64)>& vistoPorUltimo) const {
    if (QString a = atividadeAoVivo(); !a.isEmpty()) return a;
    QStringList digitando;
    for (const Json& p : _presenca)
        if (verdadeiro(p, "digitando")) digitando << sala_page::primeiroNome(textoDe(p, "nome"));
    if (!digitando.isEmpty()) return nomesJuntos(digitando) + u' ' + idioma::t(u"digitando…"_s);
    if (ehDireta()) {
        const Json* contato = json::campo(_sala, "contato");
        if (!contato || !contato->is_object()) return {};
        bool vendo = verdadeiro(*contato, "online");
        for (const Json& p : _presenca)
            vendo = vendo || verdadeiro(p, "vendo");
        if (vendo) return idioma::t(u"online"_s);
        const qint64 visto = inteiroDe(*contato, "visto_em");
        return visto < 1 || !vistoPorUltimo ? QString() : vistoPorUltimo(visto);
    }
    QStringList vendo;
    for (const Json& p : _presenca)
        if (verdadeiro(p, "vendo")) vendo << sala_page::primeiroNome(textoDe(p, "nome"));
    if (!vendo.isEmpty()) return nomesJuntos(vendo) + u' ' + idioma::t(u"vendo agora"_s);
    if (textoDe(_sala, "tipo") == u"grupo" || verdadeiro(_sala, "pessoal")) {
        const QString eu = contaAgora();
        QStringList nomes;
        for (const Json& p : listaDe(_sala, "pessoas"))
            if (textoDe(p, "id") != eu) nomes << sala_page::primeiroNome(textoDe(p, "nome"));
        if (nomes.isEmpty()) return {};
        return nomesJuntos(nomes) + u", "_s + idioma::t(u"você"_s);
    }
    return {};
}

QString SalaPage::infoDoCanal() const {
    QStringList partes;
    if (const Json* t = json::campo(_sala, "total_pessoas"); t && t->is_number())
        partes << QString::number(inteiroDe(_sala, "total_pessoas")) + u' ' + idioma::t(u"Membros"_s);
    if (const QString d = textoDe(_sala, "descricao").trimmed(); !d.isEmpty()) partes << d;
    return partes.join(u" · "_s);
}

EstadoDoTique SalaPage::tiqueDe(const MensagemDaSala& m) const {
    if (m.local()) {
        if (m.estado() == u"falhou") return EstadoDoTique::falhou;
        if (m.estado() == u"enviado") return EstadoDoTique::enviado;
        return EstadoDoTique::enviando;
    }
    Json leituras = Json::object();
    for (auto it = _leituras.constBegin(); it != _leituras.constEnd(); ++it)
        leituras[it.key().toStdString()] = it.value();
    return tiques::tiqueDaMensagem(leituras, m.ordem(), outros());
}

QList<Json> SalaPage::leitoresDaUltimaMinha() const {
    const QString eu = contaAgora();
    const QList<MensagemDaSala> tela = mensagensNaTela();
    const MensagemDaSala* ultima = nullptr;
    for (const MensagemDaSala& m : tela)
        if (m.autorId() == eu) ultima = &m;
    QList<Json> r;
    if (!ultima || ultima->local()) return r;
    for (const QString& id : outros()) {
        const Json marca = _leituras.value(id);
        const qint64 visto =
            marca.is_object() && marca.contains("vista") ? inteiroDe(marca, "vista") : _vistas.value(id, 0);
        if (visto < ultima->ordem()) continue;
        if (const std::optional<Json> p = pessoa(id)) r << *p;
    }
    return r;
}

QList<LeituraDeMembro> SalaPage::lidoPor(const MensagemDaSala& m) const {
    QList<LeituraDeMembro> r;
    for (const QString& id : outros()) {
        const std::optional<Json> p = pessoa(id);
        const Json marca = _leituras.value(id);
        LeituraDeMembro l;
        l.id = id;
        l.nome = p ? textoDe(*p, "nome") : QString();
        if (l.nome.isEmpty()) l.nome = idioma::t(u"Alguém"_s);
        l.foto = p ? textoDe(*p, "foto") : QString();
        l.lidaEm = inteiroDe(marca, "vista") >= m.ordem() ? inteiroDe(marca, "vista_em") : 0;
        l.entregueEm = inteiroDe(marca, "entregue") >= m.ordem() ? inteiroDe(marca, "entregue_em") : 0;
        r << l;
    }
    return r;
}

QList<MensagemDaSala> SalaPage::fixadas() const {
    QList<MensagemDaSala> r;
    for (const MensagemDaSala& m : mensagensNaTela())
        if (!m.apagada() && fixada(m)) r << m;
    return r;
}

// ---- The message menu

QList<QList<OpcaoDaMensagem>> SalaPage::menuDaMensagem(const MensagemDaSala& m) const {
    const QString eu = contaAgora();
    const bool minha = m.autorId() == eu;
    const QString papel = textoDe(_sala, "meu_papel");
    const bool gerente = papel == u"dono" || papel == u"admin";
    const bool apagada = m.apagada();
    QList<OpcaoDaMensagem> s1, s2, s3;
    s1 << OpcaoDaMensagem{idioma::t(u"Responder"_s), u"reply"_s, u"responder"_s, {}, false};
    if (minha && !outros().isEmpty())
        s1 << OpcaoDaMensagem{idioma::t(u"Lida por"_s), u"done_all"_s, u"info"_s, u"equipe-info-mensagem"_s,
                              false};
    s1 << OpcaoDaMensagem{idioma::t(u"Copiar"_s), u"content_copy"_s, u"copiar"_s, {}, false};
    if (!apagada && _recursos.contains(u"encaminhar"_s))
        s1 << OpcaoDaMensagem{idioma::t(u"Encaminhar mensagem"_s), u"forward"_s, u"encaminhar"_s, {}, false};
    if (!apagada && _recursos.contains(u"fixar"_s))
        s1 << OpcaoDaMensagem{idioma::t(fixada(m) ? u"Desafixar mensagem"_s : u"Fixar mensagem"_s),
                              u"push_pin"_s,
                              u"fixar"_s,
                              {},
                              false};
    s1 << OpcaoDaMensagem{idioma::t(u"Transformar em tarefa"_s), u"add_task"_s, u"tarefa"_s, {}, false};
    if (!apagada) {
        s2 << OpcaoDaMensagem{idioma::t(u"Reagir"_s), u"add_reaction"_s, u"reacao-completa"_s,
                              u"equipe-reacao-completa"_s, false};
        for (const QString& e : sala_page::reacoesRapidas())
            s2 << OpcaoDaMensagem{e, u"add_reaction"_s, u"reagir:"_s + e, u"equipe-reagir-"_s + e, false};
    }
    if (!minha && m.autorId() != u"ia") {
        s3 << OpcaoDaMensagem{idioma::t(u"Denunciar mensagem"_s), u"flag"_s, u"denunciar"_s,
                              u"equipe-denunciar"_s, false};
        s3 << OpcaoDaMensagem{
            idioma::t(u"Bloquear"_s) + u' ' + m.autorNome(), u"block"_s, u"bloquear"_s, {}, true};
    }
    if (minha || gerente)
        s3 << OpcaoDaMensagem{idioma::t(u"Apagar para todos"_s), u"delete"_s, u"apagar"_s, {}, true};
    return {s1, s2, s3};
}

QCoro::Task<> SalaPage::fixar(MensagemDaSala m) {
    auto pedindo = EquipeApi::pedir("POST", u"/mensagem/"_s + ZuSync::segmento(m.id()) + u"/fixar"_s,
                                    Json{{"fixada", !fixada(m)}});
    co_await std::move(pedindo);
}

QCoro::Task<> SalaPage::criarTarefa(MensagemDaSala m) {
    QPointer<SalaPage> eu(this);
    auto pedindo = EquipeApi::pedir("POST", u"/"_s + ZuSync::segmento(_equipeId) + u"/tarefas"_s,
                                    Json{{"titulo", json::js(sala_page::tituloDaTarefa(m.texto()))},
                                         {"sala_id", json::js(_salaId)},
                                         {"mensagem_id", json::js(m.id())}});
    co_await std::move(pedindo);
    if (eu && _vivo) _avisar(idioma::t(u"Tarefa criada."_s));
}

QCoro::Task<> SalaPage::denunciar(MensagemDaSala m, QString motivo) {
    QPointer<SalaPage> eu(this);
    auto pedindo = EquipeApi::pedir("POST", u"/mensagem/"_s + ZuSync::segmento(m.id()) + u"/denunciar"_s,
                                    Json{{"motivo", json::js(motivo)}});
    co_await std::move(pedindo);
    if (eu && _vivo) _avisar(idioma::t(u"Denúncia enviada ao dono da equipe. Obrigado por avisar."_s));
}

QCoro::Task<> SalaPage::bloquear(MensagemDaSala m) {
    QPointer<SalaPage> eu(this);
    auto pedindo = EquipeApi::pedir("POST", u"/bloqueio"_s,
                                    Json{{"user_id", json::js(m.autorId())}, {"bloquear", true}});
    co_await std::move(pedindo);
    if (!eu) co_return;
    // The next read asks for the room from its start, without the blocked person's messages.
    _seq = 0;
    if (_vivo) _avisar(idioma::t(u"Pessoa bloqueada."_s));
}

QCoro::Task<> SalaPage::apagarParaTodos(MensagemDaSala m) {
    auto pedindo = EquipeApi::pedir("DELETE", u"/mensagem/"_s + ZuSync::segmento(m.id()));
    co_await std::move(pedindo);
}

QCoro::Task<QList<Json>> SalaPage::salasParaEncaminhar() {
    auto pedindo = EquipeApi::pedir("GET", u"/"_s + ZuSync::segmento(_equipeId) + u"/salas"_s);
    const Json r = co_await std::move(pedindo);
    QList<Json> salas;
    for (const Json& s : listaDe(r, "data"))
        if (s.is_object() && textoDe(s, "id") != _salaId && textoDe(s, "tipo") != u"ia" &&
            !textoDe(s, "id").isEmpty())
            salas << s;
    co_return salas;
}

QCoro::Task<> SalaPage::encaminhar(MensagemDaSala m, QString destino) {
    auto pedindo = EquipeApi::pedir("POST", u"/mensagem/"_s + ZuSync::segmento(m.id()) + u"/encaminhar"_s,
                                    Json{{"destino", json::js(destino)}, {"cid", json::js(_novoCid())}});
    co_await std::move(pedindo);
}

QCoro::Task<bool> SalaPage::reagir(MensagemDaSala m, QString emoji) {
    if (!_vistaAtual() || _reagindo || m.local() || m.apagada() || emoji.isEmpty()) co_return false;
    const Json* reacoes = json::campo(m.mapa, "reacoes");
    const bool jaTem = reacoes && reacoes->is_object() && reacoes->contains(emoji.toStdString());
    const bool daTabela =
        _servicos.emojiValido ? _servicos.emojiValido(emoji) : sala_page::reacoesRapidas().contains(emoji);
    if (!daTabela && !jaTem) co_return false;
    QPointer<SalaPage> eu(this);
    _reagindo = true;
    auto livre = qScopeGuard([eu] {
        if (eu) eu->_reagindo = false;
    });
    try {
        auto pedindo = EquipeApi::pedir("POST", u"/mensagem/"_s + ZuSync::segmento(m.id()) + u"/reacao"_s,
                                        Json{{"emoji", json::js(emoji)}});
        co_await std::move(pedindo);
    } catch (const std::exception& e) {
        if (eu && _vistaAtual()) _avisar(EquipeApi::textoDoErro(e));
    }
    co_return true;
}

QCoro::Task<> SalaPage::configurar(Json mudancas) {
    QPointer<SalaPage> eu(this);
    try {
        auto pedindo = EquipeApi::pedir("PATCH", u"/sala/"_s + ZuSync::segmento(_salaId), mudancas);
        co_await std::move(pedindo);
    } catch (const std::exception& e) {
        if (eu && _vivo) _avisar(EquipeApi::textoDoErro(e));
    }
}
