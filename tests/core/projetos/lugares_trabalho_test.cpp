/*
 * Checks how projects, chat folders, conversations, missions, team rooms and ssh sessions become
 * one list of work places. Several tests fill a FontesDosLugares through the fontes helper, pass
 * it to reunir and inspect the places it returns, by title or by position. Others call one step on
 * its own: matching a cloud session, choosing an ssh state, reading team rooms, filtering and
 * sorting, or writing the diagnosis. The sources are plain values and closures, so no test needs a
 * registry or a connection, and each builds its own data. The last test covers the summary of
 * running work per project.
 */
#include "core/projetos/lugares_trabalho.h"

#include "core/registros/trabalho_na_lista.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The owner is left unset, so a test that needs a shared or cloud server sets dono itself.
Projeto ssh(const QString& nome, const QString& host, int porta, const QString& usuario = u"ana"_s) {
    Projeto p;
    p.nome = nome;
    p.onde = u"ssh"_s;
    p.host = host;
    p.porta = porta;
    p.usuario = usuario;
    p.caminho = u"/srv"_s;
    return p;
}

// The default owner is the same name fontes gives to this computer, which makes the project a
// local one. Another owner makes it someone else's, and an empty one leaves it unknown.
Projeto local(const QString& nome, const QString& caminho, const QString& dono = u"este-pc"_s) {
    Projeto p;
    p.nome = nome;
    p.caminho = caminho;
    p.dono = dono;
    return p;
}

// Sources with plain look-ups over the given lists (no registry).
FontesDosLugares fontes(QList<Projeto> recentes, QList<Projeto> conhecidos = {}) {
    // The lists are moved into the result first; after that the parameters may be empty, so the
    // code below reads them from f.
    FontesDosLugares f;
    f.recentes = std::move(recentes);
    f.conhecidos = std::move(conhecidos);
    f.esteComputador = u"este-pc"_s;
    // Texts come back untranslated, so the expected titles and owners can be written in
    // Portuguese.
    f.t = [](const QString& s) { return s; };
    const QList<Projeto> todos = f.recentes + f.conhecidos;
    // The list is captured by value because the look-up outlives this function and is copied along
    // with f.
    f.porNomeUnico = [todos](const QString& nome) -> std::optional<Projeto> {
        std::optional<Projeto> achado;
        for (const Projeto& p : todos)
            if (p.nome == nome) {
                // The same project may be in both lists, so a repeated name is accepted while the
                // identity is equal. Two identities under one name give no answer at all, rather
                // than the first one found.
                if (achado && achado->identidadeNoCatalogo() != p.identidadeNoCatalogo()) return std::nullopt;
                achado = p;
            }
        return achado;
    };
    // A server counts as reachable from here whoever added it; a local folder does so just when
    // this computer owns it.
    f.daquiMesmo = [](const Projeto& p) { return p.onde != u"local" || p.dono == u"este-pc"; };
    f.referenciaSshAmbigua = [](const Projeto&) { return false; };
    return f;
}

// Gives the first place with that title, or null. The pointer goes into r, so r must stay alive
// and unchanged while it is used.
const LugarDeTrabalho* achar(const LugaresReunidos& r, const QString& titulo) {
    for (const LugarDeTrabalho& l : r.lugares)
        if (l.titulo == titulo) return &l;
    return nullptr;
}

} // namespace

TEST(ModeloDeLugares, SubtitlesKindsAndOwnersOfTheGatheredPlaces) {
    Projeto nuvem = ssh(u"nuvem"_s, u"n.example"_s, 22);
    nuvem.dono = u"lumora"_s;
    Projeto daqui = ssh(u"s-daqui"_s, u"127.0.0.1"_s, 22);
    daqui.dono = u"este-pc"_s;
    Projeto deOutro = ssh(u"s-outro"_s, u"10.0.0.9"_s, 22);
    deOutro.dono = u"notebook-da-ana"_s;
    FontesDosLugares f = fontes({ssh(u"s22"_s, u"Host.Example"_s, 22), ssh(u"s2222"_s, u"h"_s, 2222),
                                 local(u"aqui"_s, u"/p/aqui"_s), local(u"la"_s, u"/p/la"_s, u"outro-pc"_s),
                                 local(u"sem-dono"_s, u"/p/x"_s, QString()), nuvem, daqui, deOutro});
    // Replaces the default rule, under which a project without an owner would not be from here.
    // Now just "outro-pc" is elsewhere, so "sem-dono" is expected as a project of this device and
    // "la" as a shared one.
    f.daquiMesmo = [](const Projeto& p) { return p.onde != u"local" || p.dono != u"outro-pc"; };
    const LugaresReunidos r = lugares_trabalho::reunir(f);
    struct Caso {
        QString titulo, subtitulo;
        TipoDeLugar tipo;
        QString dono;
    };
    // The subtitle of a server leaves out port 22 and shows any other, such as ":2222", and keeps
    // the letter case of the host. A local project shows its path instead.
    const QList<Caso> casos{
        // A server is never named this computer or this device, even on the one that added it.
        {u"s22"_s, u"ana@Host.Example"_s, TipoDeLugar::ssh, QString()},
        {u"s2222"_s, u"ana@h:2222"_s, TipoDeLugar::ssh, QString()},
        {u"s-daqui"_s, u"ana@127.0.0.1"_s, TipoDeLugar::ssh, QString()},
        {u"s-outro"_s, u"ana@10.0.0.9"_s, TipoDeLugar::ssh, u"notebook-da-ana"_s},
        {u"aqui"_s, u"/p/aqui"_s, TipoDeLugar::projeto, u"Este computador"_s},
        {u"la"_s, u"/p/la"_s, TipoDeLugar::compartilhada, u"outro-pc"_s},
        {u"sem-dono"_s, u"/p/x"_s, TipoDeLugar::projeto, u"Este aparelho"_s},
        {u"nuvem"_s, u"ana@n.example"_s, TipoDeLugar::ssh, u"Nuvem do Lumora"_s},
    };
    for (const Caso& c : casos) {
        const LugarDeTrabalho* l = achar(r, c.titulo);
        // Stops the test here on a missing place, before the pointer is read.
        ASSERT_TRUE(l) << c.titulo.toStdString();
        EXPECT_EQ(l->subtitulo, c.subtitulo) << c.titulo.toStdString();
        EXPECT_EQ(l->tipo, c.tipo) << c.titulo.toStdString();
        EXPECT_EQ(l->dono, c.dono) << c.titulo.toStdString();
        // The place's id must lead back to the project it was made from, since that is how a
        // chosen place is opened.
        EXPECT_EQ(r.projetoDoLugar.value(l->id).nome, c.titulo);
    }
    // The cloud holds "nuvem" and has no session for it: not checked, no "since".
    EXPECT_EQ(achar(r, u"nuvem"_s)->estado, EstadoDoLugar::desconhecido);
    // A server that the cloud does not hold and that has no connection is known to be
    // disconnected, unlike "nuvem" above, whose state could not be learned.
    EXPECT_EQ(achar(r, u"s22"_s)->estado, EstadoDoLugar::desconectado);
}

TEST(ModeloDeLugares, DeletedNamesDuplicatesFoldersAndTeamPcs) {
    const Projeto a = local(u"a"_s, u"/a"_s);
    // Project a is in both the recent and the known list and must appear once.
    FontesDosLugares f = fontes({a, local(u"apagado"_s, u"/b"_s), local(u"devolta"_s, u"/c"_s)}, {a});
    // The times decide whether a deletion still counts. "apagado" was added at 100 and deleted at
    // 100, so it stays hidden; "devolta" was added again at 101, after its deletion, so it is
    // shown.
    f.projetosApagados = {{u"apagado"_s, 100}, {u"devolta"_s, 100}};
    f.projetosEm = {{u"apagado"_s, 100}, {u"devolta"_s, 101}};
    f.pastasChat = {u"a"_s, u"Ideias"_s};
    // The last value is the time of activity in milliseconds. The folder counts both conversations
    // and takes the later time, 9,000.
    f.conversas = {{u"c1"_s, u"t1"_s, u"Ideias"_s, 5'000}, {u"c2"_s, u"t2"_s, u"Ideias"_s, 9'000}};
    const auto sala = [](const QString& id, const QString& host, qint64 atividade) {
        return SalaNoPcCompartilhado{id, u"sala"_s, u"eq"_s, host, u"Bia"_s, atividade};
    };
    // Three rooms on the same computer of the same team become one place with three conversations.
    // Room activity is in seconds, so 1,700,000,000 comes out as 1,700,000,000,000 milliseconds at
    // the end of the test.
    f.salas = {sala(u"1"_s, u"pc1"_s, 0), sala(u"2"_s, u"pc1"_s, 0), sala(u"3"_s, u"pc1"_s, 0),
               sala(u"4"_s, u"pc2"_s, 1'700'000'000)};
    // The state is looked up by the id of the place. pc1 has no entry here and is therefore
    // unknown, not disconnected.
    f.estadoDosPcs = {{u"equipe-pc:eq:pc2"_s, EstadoDoLugar::conectado}};
    const LugaresReunidos r = lugares_trabalho::reunir(f);
    QStringList ids;
    for (const LugarDeTrabalho& l : r.lugares)
        ids << l.id;
    // The order is part of the check: projects first, then chat folders, then team computers. The
    // positions used below depend on it.
    EXPECT_EQ(ids, (QStringList{u"projeto:"_s + a.identidadeNoCatalogo(),
                                u"projeto:"_s + local(u"devolta"_s, u"/c"_s).identidadeNoCatalogo(),
                                u"pasta:Ideias"_s, u"equipe-pc:eq:pc1"_s, u"equipe-pc:eq:pc2"_s}))
        << "deleted at or after its addition: hidden; the folder named like a project: not a folder";
    const LugarDeTrabalho& pasta = r.lugares[2];
    EXPECT_EQ(pasta.subtitulo, u"Pasta de conversas");
    EXPECT_EQ(pasta.conversas, 2);
    EXPECT_EQ(pasta.ultimaAtividade->toMSecsSinceEpoch(), 9'000);
    EXPECT_EQ(r.pastaDoLugar.value(u"pasta:Ideias"_s), u"Ideias");
    const LugarDeTrabalho& pc1 = r.lugares[3];
    EXPECT_EQ(pc1.titulo, u"PC de Bia");
    EXPECT_EQ(pc1.conversas, 3);
    EXPECT_FALSE(pc1.ultimaAtividade) << "all at 0: no activity";
    EXPECT_EQ(pc1.estado, EstadoDoLugar::desconhecido);
    EXPECT_EQ(r.lugares[4].estado, EstadoDoLugar::conectado);
    EXPECT_EQ(r.lugares[4].ultimaAtividade->toMSecsSinceEpoch(), 1'700'000'000'000);
}

TEST(ModeloDeLugares, TwoProjectsSharingANameHaveNoConversationsOrMissions) {
    // The two projects named x have different paths and so different identities. A conversation is
    // tied to its project by name alone, and "x" points to neither.
    FontesDosLugares f = fontes({local(u"x"_s, u"/1"_s), local(u"x"_s, u"/2"_s), local(u"y"_s, u"/3"_s)});
    f.conversas = {{u"c1"_s, u"t"_s, u"x"_s, 1}, {u"c2"_s, u"t"_s, u"y"_s, 2}, {u"c3"_s, u"t"_s, u"y"_s, 3}};
    // The third value is the project id of the mission. m1 has none and its conversation belongs
    // to the ambiguous x; m2 names y by its legacy id and counts; m3 sits in a conversation of y
    // but names another project, so it does not.
    f.missoes = {{u"m1"_s, u"c1"_s, QString(), u"p"_s, u"ativa"_s},
                 {u"m2"_s, u"c2"_s, u"legado:y"_s, u"p"_s, u"ativa"_s},
                 {u"m3"_s, u"c3"_s, u"outro-id"_s, u"p"_s, u"ativa"_s}};
    const LugaresReunidos r = lugares_trabalho::reunir(f);
    ASSERT_EQ(r.lugares.size(), 3);
    // A shared name must not lead to a shared id, or one place would hide the other.
    EXPECT_NE(r.lugares[0].id, r.lugares[1].id);
    for (int i : {0, 1}) {
        EXPECT_EQ(r.lugares[i].conversas, 0);
        EXPECT_EQ(r.lugares[i].tarefas, 0);
    }
    EXPECT_EQ(r.lugares[2].conversas, 2);
    EXPECT_EQ(r.lugares[2].tarefas, 1) << "a mission of another project id is not this place's";
    const QList<ConversaDoLugar> chats = lugares_trabalho::chatsDe(f, local(u"y"_s, u"/3"_s));
    ASSERT_EQ(chats.size(), 2);
    // c3 has time 3 and c2 has time 2, the reverse of the order in which they were given.
    EXPECT_EQ(chats.first().id, u"c3") << "newest first";
}

TEST(ModeloDeLugares, CloudSessionsMatchOnlyTheirExactConnection) {
    // Spaces around the host and its capital letters are deliberate: the host is trimmed and
    // compared without letter case, so this still matches "host.example".
    const Json base{{"conexao_id", "ssh-x"}, {"host", " Host.Example "}, {"usuario", "ana"}, {"porta", 22}};
    EXPECT_TRUE(lugares_trabalho::sessaoSshDoDestino(base, u"host.example"_s, 22, u"ana"_s));
    struct Caso {
        const char* chave;
        Json valor;
    };
    // The other fields are strict. The port has to be a whole number in the JSON, so 22.0 and "22"
    // both fail; the user keeps its letter case; an id made of spaces counts as missing.
    const QList<Caso> casos{{"porta", 22.0}, {"porta", "22"}, {"usuario", "Ana"}, {"conexao_id", "  "},
                            {"host", "outro"}};
    for (const Caso& c : casos) {
        Json s = base;
        // Each case starts from a new copy of the matching session and spoils one field, so a
        // failure points at that field.
        s[c.chave] = c.valor;
        EXPECT_FALSE(lugares_trabalho::sessaoSshDoDestino(s, u"host.example"_s, 22, u"ana"_s)) << c.chave;
    }

    // A held project: a session under its reference that is live makes it connected; one
    // under its name aimed at another host makes the reference ambiguous.
    Projeto p = ssh(u"srv"_s, u"host.example"_s, 22);
    p.dono = u"lumora"_s;
    Json viva = base;
    // The cloud session is filed under the project's vault reference, which is how the project
    // finds it.
    viva["conexao_id"] = p.referenciaCofreSsh().toStdString();
    viva["estado"] = "ligada";
    FontesDosLugares f = fontes({p});
    f.sessoesNaNuvem = lugares_trabalho::tabelaDeSessoes(Json{{"data", Json::array({viva})}});
    EXPECT_EQ(lugares_trabalho::reunir(f).lugares.first().estado, EstadoDoLugar::conectado);
    Json alheia = base;
    alheia["host"] = "outro.example";
    // The key is the project's name, but the session goes to another host. The live session is
    // still in the table, and yet the state falls back to unknown, because the reference no longer
    // points to one destination.
    f.sessoesNaNuvem.insert(u"srv"_s, alheia);
    EXPECT_TRUE(lugares_trabalho::referenciaAmbigua(p, f.sessoesNaNuvem, false));
    EXPECT_EQ(lugares_trabalho::reunir(f).lugares.first().estado, EstadoDoLugar::desconhecido);

    // One bad entry rejects the whole table: a number in place of an object here, a port that is
    // text in the next check.
    EXPECT_THROW(lugares_trabalho::tabelaDeSessoes(Json{{"data", Json::array({1})}}), std::exception);
    EXPECT_THROW(lugares_trabalho::tabelaDeSessoes(Json{{"data", Json::array({{{"porta", "x"}}})}}),
                 std::exception);
    const auto t = lugares_trabalho::tabelaDeSessoes(Json{{"data", Json::array({base})}});
    // Each session is stored under two keys: its connection id and its endpoint. The endpoint uses
    // the cleaned host, so " Host.Example " becomes "host.example" in it.
    EXPECT_TRUE(t.contains(u"ssh-x"_s));
    EXPECT_TRUE(t.contains(u"endpoint:ana@host.example:22"_s));
}

// The rules are tried in the order connected, connecting, error, disconnected. Several cases
// satisfy two rules at once to show which one comes first.
TEST(ModeloDeLugares, StateOfAnSshConnectionFirstRuleWins) {
    const Projeto p = ssh(u"s"_s, u"h"_s, 22);
    struct Caso {
        SituacaoSsh t;
        std::optional<Json> s;
        EstadoDoLugar esperado;
    };
    SituacaoSsh conectado;
    conectado.conectado = true;
    // A failure from an earlier attempt is left in place and must not hide that the connection is
    // up now.
    conectado.ultimaFalha = u"x"_s;
    SituacaoSsh conectando;
    conectando.conectando = true;
    SituacaoSsh aguardando;
    aguardando.automatica = u"aguardando"_s;
    SituacaoSsh entrar;
    // Waiting for an automatic retry counts as connecting, but needing the person to sign in
    // counts as an error, since it will not go on alone.
    entrar.automatica = u"precisaEntrar"_s;
    SituacaoSsh falhou;
    falhou.ultimaFalha = u"recusou"_s;
    const QList<Caso> casos{
        {conectado, std::nullopt, EstadoDoLugar::conectado},
        {{}, Json{{"estado", "ligada"}}, EstadoDoLugar::conectado},
        {conectando, Json{{"erro", "x"}}, EstadoDoLugar::conectando},
        {{}, Json{{"estado", "conectando"}}, EstadoDoLugar::conectando},
        {aguardando, std::nullopt, EstadoDoLugar::conectando},
        {entrar, std::nullopt, EstadoDoLugar::erro},
        {falhou, std::nullopt, EstadoDoLugar::erro},
        {{}, Json{{"erro", "caiu"}}, EstadoDoLugar::erro},
        {{}, std::nullopt, EstadoDoLugar::desconectado},
    };
    // The cases have no names, so the index is printed to tell which one failed.
    for (qsizetype i = 0; i < casos.size(); ++i)
        EXPECT_EQ(lugares_trabalho::estadoSsh(p, casos[i].t, casos[i].s), casos[i].esperado) << i;
}

TEST(ModeloDeLugares, TeamRoomsKeepOnlyUsableOnesOnce) {
    // Builds a room that passes every test; the variants below each break or remove one thing.
    const auto sala = [](const char* id) {
        return Json{{"tipo", "ia"}, {"onde", "pc"}, {"id", id}, {"host_id", "h"}, {"equipe_id", "e"},
                    {"atividade", 12.9}};
    };
    // A room id is 32 hexadecimal digits in lower case. The mixed-case id further down has the
    // right length and is still dropped.
    const char* boa = "0123456789abcdef0123456789abcdef";
    Json arquivada = sala("11111111111111111111111111111111");
    arquivada["arquivada_sala"] = true;
    Json semHost = sala("22222222222222222222222222222222");
    semHost["host_id"] = "";
    Json naNuvem = sala("33333333333333333333333333333333");
    naNuvem["onde"] = "nuvem";
    Json criada = sala("44444444444444444444444444444444");
    // Without an activity time, the creation time is used in its place, so this room ends up with
    // 7.
    criada.erase("atividade");
    criada["criada_em"] = 7;
    const Json resposta{{"conversas", Json::array({sala(boa), sala(boa), sala("0123456789ABCDEF0123456789abcdef"),
                                                   arquivada, semHost, naNuvem, 5, criada})}};
    const QList<SalaNoPcCompartilhado> salas = lugares_trabalho::salasNoPcAutorizadas(resposta);
    // Eight entries go in: the good room twice, five that are unusable, among them the bare number
    // 5, and the one without activity. Two come out, and the stop here protects the indexing
    // below.
    ASSERT_EQ(salas.size(), 2) << "duplicates once; upper-case hex, archived, host-less and cloud rooms dropped";
    EXPECT_EQ(salas[0].id, QString::fromLatin1(boa));
    // The fraction is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(salas[0].atividade, 12);
    EXPECT_EQ(salas[0].nome, u"");
    EXPECT_EQ(salas[1].atividade, 7);
    // The place id joins team and computer, so rooms on the same computer of a team meet in one
    // place.
    EXPECT_EQ(salas[0].lugarId(), u"equipe-pc:e:h");
    // A list of the wrong type is read as no rooms, whereas a usable room with a bad activity
    // value, below, raises an error.
    EXPECT_TRUE(lugares_trabalho::salasNoPcAutorizadas(Json{{"conversas", "x"}}).isEmpty());
    Json ruim = sala(boa);
    ruim["atividade"] = "ontem";
    EXPECT_THROW(lugares_trabalho::salasNoPcAutorizadas(Json{{"conversas", Json::array({ruim})}}), std::exception);
}

TEST(ModeloDeLugares, FilterAndOrderOfTheList) {
    const auto lugar = [](const char* id, const char* titulo, TipoDeLugar tipo, std::optional<qint64> em,
                          const char* dono = "") {
        // Places start with the default state, so no place in this test is connected. An absent
        // time leaves ultimaAtividade empty, which is different from a time of zero.
        LugarDeTrabalho l;
        l.id = QString::fromUtf8(id);
        l.titulo = QString::fromUtf8(titulo);
        l.tipo = tipo;
        l.dono = QString::fromUtf8(dono);
        if (em) l.ultimaAtividade = QDateTime::fromMSecsSinceEpoch(*em);
        return l;
    };
    const QList<LugarDeTrabalho> todos{lugar("4", "beta", TipoDeLugar::projeto, std::nullopt),
                                       lugar("3", "Alfa", TipoDeLugar::pasta, std::nullopt),
                                       lugar("2", "gama", TipoDeLugar::ssh, 10, "Este Computador"),
                                       lugar("1", "delta", TipoDeLugar::compartilhada, 20)};
    const auto ids = [](const QList<LugarDeTrabalho>& ls) {
        QStringList r;
        for (const LugarDeTrabalho& l : ls)
            r << l.id;
        return r;
    };
    using A = AbaDeLugares;
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::todas, {}, {}, true, {})),
              (QStringList{u"1"_s, u"2"_s, u"3"_s, u"4"_s}))
        << "newest first, then places without activity by title";
    // With recent-first off, the order is by title without letter case: Alfa, beta, delta, gama.
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::todas, {}, {}, false, {})),
              (QStringList{u"3"_s, u"4"_s, u"1"_s, u"2"_s}));
    // The folders tab holds local projects as well as chat folders, but neither servers nor shared
    // places.
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::pastas, {}, {}, false, {})),
              (QStringList{u"3"_s, u"4"_s}));
    // The search text is trimmed and ignores letter case. The match is in the owner, "Este
    // Computador", since no title contains the word.
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::todas, u"  COMPUTADOR "_s, {}, false, {})),
              QStringList{u"2"_s});
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::todas, {}, EstadoDoLugar::conectado, false, {})),
              QStringList{});
    EXPECT_EQ(ids(lugares_trabalho::filtrarLugares(todos, A::todas, {}, {}, false, TipoDeLugar::ssh)),
              QStringList{u"2"_s});
}

TEST(ModeloDeLugares, DiagnosisTextOfAPlace) {
    LugarDeTrabalho l;
    l.tipo = TipoDeLugar::ssh;
    l.estado = EstadoDoLugar::erro;
    l.conversas = 3;
    l.tarefas = 1;
    QList<RegistroDeConexao> eventos;
    RegistroDeConexao erro;
    erro.evento = EventoDeConexao::erro;
    // The number is in milliseconds since 1970 in UTC; its last three digits, 123, must survive as
    // ".123Z" in the text.
    erro.em = QDateTime::fromMSecsSinceEpoch(1'700'000'000'123, Qt::UTC);
    erro.falha = FalhaDeConexao::rede;
    RegistroDeConexao comando;
    comando.evento = EventoDeConexao::comando;
    comando.em = erro.em;
    comando.duracao = 1530;
    // Zero is a real exit code and has to be printed, unlike fields with no value, which are left
    // out of the event.
    comando.codigo = 0;
    eventos << erro << comando;
    // With the two above this makes 62 events, more than the text may hold.
    for (int i = 0; i < 60; ++i)
        eventos << erro;
    const QString texto = lugares_trabalho::diagnosticoDoLugar(l, eventos);
    // Compared as exact text, so the order of the fields is fixed too. Just the start is compared,
    // because the 60 added events follow.
    EXPECT_TRUE(texto.startsWith(uR"({"formato":"lumora-conexoes-v1","tipo":"ssh","estado":"erro","conversas":3,"tarefas":1,"eventos":[{"evento":"erro","em":"2023-11-14T22:13:20.123Z","falha":"rede"},{"evento":"comando","em":"2023-11-14T22:13:20.123Z","duracao_ms":1530,"codigo":0})"_s))
        << texto.toStdString();
    // The list is cut at 50 events, and the check above shows that those at the front are the ones
    // kept.
    EXPECT_EQ(json::ler(texto.toUtf8())["eventos"].size(), 50u);
}

TEST(ModeloDeLugares, WorkRollsUpByProject) {
    // Three conversations share project P, and d belongs to no project.
    const QHash<QString, QString> projetos{{u"a"_s, u"P"_s}, {u"b"_s, u"P"_s}, {u"c"_s, u"P"_s}, {u"d"_s, QString()}};
    const auto projetoDe = [&projetos](const QString& id) { return projetos.value(id); };
    using T = TrabalhoNaLista;
    // One conversation failed and another is running; running wins for the project as a whole.
    EXPECT_EQ(trabalho_na_lista::trabalhoPorProjeto({{u"a"_s, T::falhou}, {u"b"_s, T::rodando}}, projetoDe),
              (QHash<QString, T>{{u"P"_s, T::rodando}}));
    // A failure outranks stopped work. The running d is left out completely: it neither changes P
    // nor creates an entry with an empty name.
    EXPECT_EQ(trabalho_na_lista::trabalhoPorProjeto({{u"a"_s, T::falhou}, {u"c"_s, T::parado}, {u"d"_s, T::rodando}},
                                                    projetoDe),
              (QHash<QString, T>{{u"P"_s, T::falhou}}));
}
