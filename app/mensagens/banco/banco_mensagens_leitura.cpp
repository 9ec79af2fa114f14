// Reads of the messaging store: rows into records, the website-chat state laid over a
// conversation's metadata, the website origin found in old conversations' first notes,
// the list preview rebuilt from the latest message, pages, search and proposed learnings.

#include "mensagens/banco/banco_mensagens.h"

#include "mensagens/banco/cripto_mensagens.h"
#include "mensagens/origem_mensagens.h"

#include <QCoro/QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using db_desktop::Linhas;
using db_desktop::parametros;
using registros_mensagens::truncado;
using registros_mensagens::verdade;

namespace {

// How deep the sealed JSON of a row may nest when read back.
constexpr std::size_t kProfundidade = 64;

QStringList listaDeTextos(const Json& v) {
    QStringList r;
    if (!v.is_array()) return r;
    for (const Json& item : v)
        r << json::formaDeTexto(item);
    return r;
}

} // namespace

namespace {

// The object sealed in a column; the empty object when it does not open, is not JSON or is not
// an object. Pure: safe on any thread.
Json objetoSeladoCom(const QByteArray& chave, const QVariant& selado) {
    QString claro;
    try {
        claro = CriptoMensagens::_abrir(chave, selado.isValid() ? selado.toString() : QString());
    } catch (...) {
        return Json::object();
    }
    if (claro.isEmpty()) return Json::object();
    auto lido = json::tentarLer(claro.toUtf8(), kProfundidade);
    if (!lido || !lido->is_object()) return Json::object();
    return std::move(*lido);
}

MensagemMsg mensagemDeCom(const QByteArray& chave, const Linha& l) {
    const Json dados = objetoSeladoCom(chave, l.valor(u"dados_c"));
    return MensagemMsg::deDados(l.formaDeTexto(u"conta_id"), l.formaDeTexto(u"conversa_id"), dados,
                                l.formaDeTexto(u"id"), l.valor(u"interna").toLongLong() == 1,
                                l.valor(u"minha").toLongLong() == 1, l.formaDeTexto(u"status"),
                                l.valor(u"ts").toLongLong());
}

} // namespace

Json BancoMensagens::_objetoSelado(const QVariant& selado) const {
    return objetoSeladoCom(_chave, selado);
}

MensagemMsg BancoMensagens::_mensagemDe(const Linha& l) const {
    return mensagemDeCom(_chave, l);
}

QCoro::Task<std::vector<MensagemMsg>> BancoMensagens::_mensagensDe(Linhas linhas) const {
    // Thousands of sealed rows (a search, a long page) are opened on a worker thread, so the
    // interface thread never waits for them.
    auto abrir = [chave = _chave, linhas = std::move(linhas)] {
        std::vector<MensagemMsg> r;
        r.reserve(size_t(linhas.size()));
        for (const Linha& l : linhas)
            r.push_back(mensagemDeCom(chave, l));
        return r;
    };
    co_return co_await QtConcurrent::run(abrir);
}

QCoro::Task<ConversaMsg> BancoMensagens::_conversaDe(db_desktop::Operacoes& ops, Linha l,
                                                     std::optional<Json> aberta) {
    const Json meta = aberta ? std::move(*aberta) : _objetoSelado(l.valor(u"meta_c"));
    ConversaMsg c = ConversaMsg::nova(l.formaDeTexto(u"conta_id"), l.formaDeTexto(u"conversa_id"));
    c.ultimo_em = l.valor(u"ultimo_em").toLongLong();
    c.nao_lidas = l.valor(u"nao_lidas").toLongLong();
    c.ultima_entrada_em = l.valor(u"ultima_entrada_em").toLongLong();
    c.ultima_entrada_id = l.formaDeTexto(u"ultima_entrada_id");

    c.nome_perfil = registros_mensagens::textoDe(meta, "nome_perfil");
    c.nome_agenda = registros_mensagens::textoDe(meta, "nome_agenda");
    c.origem_site = origem_mensagens::hostDaOrigem(registros_mensagens::textoDe(meta, "origem_site"));
    c.previa = registros_mensagens::textoDe(meta, "previa");
    c.previa_minha = verdade(meta, "previa_minha");
    c.previa_autor = registros_mensagens::textoDe(meta, "previa_autor");
    c.previa_por_id = registros_mensagens::textoDe(meta, "previa_por_id");
    c.previa_por_nome = registros_mensagens::textoDe(meta, "previa_por_nome");
    if (const Json* e = json::campo(meta, "estado")) c.estado = json::formaDeTexto(*e);
    c.departamento = registros_mensagens::textoDe(meta, "departamento");
    c.foto = registros_mensagens::textoDe(meta, "foto");
    if (const Json* e = json::campo(meta, "etiquetas")) c.etiquetas = listaDeTextos(*e);
    c.spam = verdade(meta, "spam");
    c.arquivada_site = verdade(meta, "arquivada_site");
    c.revisao_site = truncado(meta, "revisao_site");
    c.exclusao_site_ate = truncado(meta, "exclusao_site_ate");
    c.acompanhada = verdade(meta, "acompanhada");
    c.rascunho = registros_mensagens::textoDe(meta, "rascunho");
    c.fixada_local = registros_mensagens::textoDe(meta, "fixada_local");
    if (const Json* p = json::campo(meta, "perfil_visitante"))
        c.perfil_visitante = PerfilVisitanteSite::doCache(*p);
    if (const Json* s = json::campo(meta, "sugestao_ia"); s && s->is_object()) c.sugestao_ia = *s;

    const bool site = c.canal() == u"site";
    if (site) {
        // A state row that does not open (damaged, or sealed under another key) counts as absent.
        const Linhas estado = co_await ops.consultar(
            u"SELECT revisao, dados_c FROM estados_site WHERE conta_id = ? AND conversa_id = ?"_s,
            parametros(c.conta_id, c.conversa_id));
        if (!estado.isEmpty() && !estado.first().formaDeTexto(u"dados_c").isEmpty()) {
            const Json s = _objetoSelado(estado.first().valor(u"dados_c"));
            if (!s.empty()) {
                c.arquivada_site = verdade(s, "arquivada");
                c.revisao_site = estado.first().valor(u"revisao").toLongLong();
                c.exclusao_site_ate = truncado(s, "exclusao_ate");
                if (const Json* e = json::campo(s, "estado"); e && e->is_string()) c.estado = json::qs(*e);
                if (const Json* e = json::campo(s, "etiquetas"); e && e->is_array())
                    c.etiquetas = listaDeTextos(*e);
            }
        }
    }
    const bool semOrigem = !meta.contains("origem_site");
    if (site && semOrigem && !_origens.contains(c.chave())) {
        const Linhas notas = co_await ops.consultar(
            u"SELECT * FROM mensagens WHERE conta_id = ? AND conversa_id = ? AND interna = 1 "
            u"ORDER BY ts ASC, rowid ASC LIMIT 4"_s,
            parametros(c.conta_id, c.conversa_id));
        for (const Linha& n : notas) {
            const MensagemMsg nota = _mensagemDe(n);
            if (nota.por_id != u"site") continue;
            const QString host = origem_mensagens::hostDaNotaDoSite(nota.texto);
            if (!host.isEmpty()) {
                c.origem_site = host;
                break;
            }
        }
        _origens.insert(c.chave(), c.origem_site);
    }
    if (c.origem_site.isEmpty() && semOrigem) c.origem_site = _origens.value(c.chave());

    if (c.ultimo_em > 0 && (c.previa_autor.isEmpty() || site)) {
        const Linhas ultima = co_await ops.consultar(
            u"SELECT * FROM mensagens WHERE conta_id = ? AND conversa_id = ? AND interna = 0 "
            u"ORDER BY ts DESC, rowid DESC LIMIT 1"_s,
            parametros(c.conta_id, c.conversa_id));
        if (!ultima.isEmpty()) {
            const MensagemMsg m = _mensagemDe(ultima.first());
            c.previa = m.previa();
            c.previa_minha = m.enviadaPelaEquipe();
            c.previa_autor = m.autorEfetivo();
            c.previa_por_id = m.por_id;
            c.previa_por_nome = m.por_nome;
        }
    }
    co_return c;
}

QCoro::Task<std::optional<ConversaMsg>> BancoMensagens::conversa(QString contaId, QString conversaId) {
    co_return co_await _conversa(_db, std::move(contaId), std::move(conversaId));
}

QCoro::Task<std::optional<ConversaMsg>> BancoMensagens::_conversa(db_desktop::Operacoes& ops, QString contaId,
                                                                  QString conversaId) {
    const Linhas l = co_await ops.consultar(
        u"SELECT * FROM conversas WHERE conta_id = ? AND conversa_id = ?"_s, parametros(contaId, conversaId));
    if (l.isEmpty()) co_return std::nullopt;
    co_return co_await _conversaDe(ops, l.first(), std::nullopt);
}

QCoro::Task<ConversaMsg> BancoMensagens::_conversaOuNova(db_desktop::Operacoes& ops, QString contaId,
                                                         QString conversaId) {
    if (auto c = co_await _conversa(ops, contaId, conversaId)) co_return std::move(*c);
    co_return ConversaMsg::nova(contaId, conversaId);
}

QCoro::Task<std::optional<MensagemMsg>> BancoMensagens::mensagem(QString contaId, QString id) {
    const Linhas l = co_await _db.consultar(u"SELECT * FROM mensagens WHERE conta_id = ? AND id = ?"_s,
                                            parametros(contaId, id));
    if (l.isEmpty()) co_return std::nullopt;
    co_return _mensagemDe(l.first());
}

QCoro::Task<std::vector<ConversaMsg>> BancoMensagens::_conversas(Contas contas, bool somenteNaoLidas) {
    const QString sql = u"SELECT * FROM conversas WHERE ultimo_em > 0"_s +
                        (somenteNaoLidas ? u" AND nao_lidas > 0"_s : QString()) +
                        u" ORDER BY ultimo_em DESC"_s;
    Linhas permitidas;
    for (const Linha& l : co_await _db.consultar(sql))
        if (contas.contains(l.formaDeTexto(u"conta_id"))) permitidas << l;
    // Every row's metadata is opened on a worker thread first: a full inbox holds thousands.
    auto abrir = [chave = _chave, permitidas] {
        std::vector<Json> r;
        r.reserve(size_t(permitidas.size()));
        for (const Linha& l : permitidas)
            r.push_back(objetoSeladoCom(chave, l.valor(u"meta_c")));
        return r;
    };
    std::vector<Json> metas = co_await QtConcurrent::run(abrir);
    std::vector<ConversaMsg> r;
    r.reserve(metas.size());
    for (qsizetype i = 0; i < permitidas.size(); ++i)
        r.push_back(co_await _conversaDe(_db, permitidas.at(i), std::move(metas[size_t(i)])));
    co_return r;
}

QCoro::Task<std::vector<MensagemMsg>> BancoMensagens::_mensagens(QString contaId, QString conversaId,
                                                                 int limite, qint64 antes, QString antesId) {
    QString sql = u"SELECT * FROM mensagens WHERE conta_id = ? AND conversa_id = ?"_s;
    db_desktop::Parametros p = parametros(contaId, conversaId);
    if (antes >= 1 && !antesId.isEmpty()) {
        // Imported history holds many messages in one second: the page goes on after the cursor's
        // own row in the reading's order (ts, rowid), so none of that second is skipped or repeated.
        // A cursor no longer stored falls back to the whole second.
        sql += u" AND (ts < ? OR (ts = ? AND rowid < COALESCE((SELECT rowid FROM mensagens WHERE "
               "conta_id = ? AND conversa_id = ? AND id = ? AND ts = ?), -1)))"_s;
        p << QVariant(antes) << QVariant(antes) << QVariant(contaId) << QVariant(conversaId)
          << QVariant(antesId) << QVariant(antes);
    } else if (antes >= 1) {
        sql += u" AND ts < ?"_s;
        p << QVariant(antes);
    }
    sql += u" ORDER BY ts DESC, rowid DESC LIMIT ?"_s;
    p << QVariant(qMax(0, limite));
    std::vector<MensagemMsg> r = co_await _mensagensDe(co_await _db.consultar(sql, p));
    std::reverse(r.begin(), r.end());
    co_return r;
}

QCoro::Task<std::vector<MensagemMsg>> BancoMensagens::desde(qint64 ts, Contas contas) {
    Linhas permitidas;
    for (const Linha& l :
         co_await _db.consultar(u"SELECT * FROM mensagens WHERE ts >= ? ORDER BY ts ASC LIMIT ?"_s,
                                parametros(ts, kLimiteDesde))) {
        if (contas.contains(l.formaDeTexto(u"conta_id"))) permitidas << l;
    }
    co_return co_await _mensagensDe(std::move(permitidas));
}

QCoro::Task<std::vector<BancoMensagens::Achado>> BancoMensagens::_buscar(QString consulta, Contas contas,
                                                                         int limite) {
    std::vector<Achado> r;
    const QString q = consulta.trimmed().toLower();
    if (q.isEmpty() || limite <= 0) co_return r;
    QHash<QString, ConversaMsg> listadas;
    for (ConversaMsg& c : co_await conversas(contas)) {
        if (c.nome().toLower().contains(q) || c.conversa_id.contains(q)) r.emplace_back(c, std::nullopt);
        listadas.insert(c.chave(), std::move(c));
    }
    if (qsizetype(r.size()) >= limite) {
        r.resize(size_t(limite));
        co_return r;
    }
    Linhas candidatas;
    for (const Linha& l : co_await _db.consultar(u"SELECT * FROM mensagens ORDER BY ts DESC LIMIT ?"_s,
                                                 parametros(kLimiteBusca))) {
        if (listadas.contains(l.formaDeTexto(u"conta_id") + u'|' + l.formaDeTexto(u"conversa_id")))
            candidatas << l;
    }
    for (MensagemMsg& m : co_await _mensagensDe(std::move(candidatas))) {
        if (qsizetype(r.size()) >= limite) break;
        if (m.texto.toLower().contains(q))
            r.emplace_back(listadas.value(m.conta_id + u'|' + m.conversa_id), std::move(m));
    }
    if (qsizetype(r.size()) > limite) r.resize(size_t(limite));
    co_return r;
}

QCoro::Task<std::vector<Json>> BancoMensagens::aprendizadosPropostos(Contas contas) {
    std::vector<Json> r;
    for (const Linha& l :
         co_await _db.consultar(u"SELECT * FROM aprendizados_propostos ORDER BY ts DESC"_s)) {
        if (!contas.contains(l.formaDeTexto(u"conta_id"))) continue;
        Json o = _objetoSelado(l.valor(u"dados_c"));
        if (!o.empty()) r.push_back(std::move(o));
    }
    co_return r;
}

QCoro::Task<bool> BancoMensagens::_siteExcluida(db_desktop::Operacoes& ops, QString contaId,
                                                QString conversaId) {
    if (!contaId.startsWith(u"site:")) co_return false;
    const QVariant v =
        co_await ops.valor(u"SELECT excluida FROM estados_site WHERE conta_id=? AND conversa_id=?"_s,
                           parametros(contaId, conversaId));
    co_return v.isValid() && v.toLongLong() == 1;
}

QCoro::Task<bool> BancoMensagens::siteExcluida(QString contaId, QString conversaId) {
    co_return co_await _siteExcluida(_db, contaId, conversaId);
}
