/*
 * Answers two tool calls about the open project: one reads or edits its LUMORA.md, the other runs
 * one read-only SQL statement through the project's own command line. A query passes
 * consultaSomenteLeitura() first, and commands are built only from the cleaned text it hands back.
 * A marker file then picks the door, comandoDaPorta() wraps the statement for it, and the
 * conversation's terminal runs the result in the project folder. Django needs an earlier run as
 * well, because the engine it reports decides the wrapping. registrar() binds both bodies to their
 * tool names.
 */
#include "core/ferramentas/corpos_projeto.h"

#include "core/base/erros.h"
#include "core/ferramentas/ferramentas.h"
#include "core/projetos/arquivos_do_projeto.h"
#include "core/terminal/terminal.h"
#include "core/projetos/formato_texto.h"
#include "core/texto/idioma.h"
#include "core/texto/saida_de_comando.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// Counted in QString's UTF-16 units. The cut notice is appended after the cut, so the final text
// runs slightly past this number.
constexpr int kMaiorSaida = 20'000;
const QString kMemoria = u"LUMORA.md"_s;

// A missing key reads as an empty string, so callers test for empty text and need no separate
// check for absence.
QString argumento(const Json& argumentos, const char* chave) {
    const Json* v = json::campo(argumentos, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// The ellipsis comes on top of the limit: 75 characters with a limit of 60 give 60 plus the
// ellipsis, 61 in all.
QString cortado(const QString& texto, int limite) {
    return texto.size() > limite ? texto.left(limite) + u"…"_s : texto;
}

// The result can be empty, so the caller must check it before using it.
std::optional<Projeto> projetoDaChamada(const ChamadaDeFerramenta& c) {
    // Inside a companion's fence only the call's own (already fenced) project counts.
    if (c.zona.cercaDaSinapse) return c.servicos->projetos().resolverProjeto(c.zona, c.projeto);
    if (c.projeto) return c.projeto;
    return c.servicos->projetos().atual();
}

// The call is taken by value because the body suspends: the coroutine frame then owns the
// arguments across each co_await. Both writing modes load the present text first, since it is the
// base for adding and the old side of the diff.
QCoro::Task<Acao> memoriaDoProjeto(ChamadaDeFerramenta c) {
    const std::optional<Projeto> projeto = projetoDaChamada(c);
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes."_s);
    // A missing or blank action means reading, the one mode that changes nothing.
    const QString acao = argumento(c.argumentos, "acao").trimmed().isEmpty()
                             ? u"ler"_s
                             : argumento(c.argumentos, "acao").trimmed();
    const QString nome = c.ferramenta->nome;
    const bool existe = co_await arquivos_do_projeto::existe(c.zona, kMemoria, projeto, true);
    // Stays empty when the file does not exist, which sends a first write down the whole-file
    // branch and starts its diff from empty text.
    QString atual;
    if (existe) {
        const QByteArray bytes = co_await arquivos_do_projeto::lerBytes(c.zona, kMemoria, projeto, true);
        atual = formato_texto::decodificarTextoComBom(bytes);
    }
    if (acao == u"ler"_s) {
        if (existe)
            co_return Acao{.nome = nome,
                           .ok = true,
                           .rotulo = idioma::t(u"Leu a memória do projeto"_s),
                           .saida = atual,
                           .detalhe = kMemoria};
        // Having no memory yet is a normal answer, so ok stays true and the text says how to begin
        // one.
        co_return Acao{.nome = nome,
                       .ok = true,
                       .rotulo = idioma::t(u"Projeto sem memória"_s),
                       .saida = u"Este projeto ainda não tem LUMORA.md. Use \"acrescentar\" para começar um."_s,
                       .detalhe = kMemoria};
    }
    const QString texto = argumento(c.argumentos, "texto").trimmed();
    // Checked ahead of both writing modes, so a rewrite with blank text cannot empty the file.
    if (texto.isEmpty()) throw ErroDeArgumento(u"Diga o que gravar em \"texto\"."_s);
    const bool reescrever = acao == u"escrever"_s;
    QString novo;
    // A file holding only whitespace counts as empty; adding to it would otherwise leave blank
    // lines above the first note.
    if (reescrever || atual.trimmed().isEmpty()) {
        novo = texto + u'\n';
    } else {
        // Trailing whitespace goes first so that exactly one blank line separates the notes:
        // "A\n\n\n" plus "B" becomes "A\n\nB\n". The trimming works on a copy because the diff
        // still needs the text as it was read.
        QString base = atual;
        while (!base.isEmpty() && base.back().isSpace())
            base.chop(1);
        novo = base + u"\n\n"_s + texto + u'\n';
    }
    // Starts as the text sent and is replaced if gravar() hands a prepared version to the
    // callback, so the diff shows that version. Shared ownership keeps the string alive for as
    // long as the callback exists.
    auto escrito = std::make_shared<QString>(novo);
    arquivos_do_projeto::OpcoesDeGravacaoDoProjeto opcoes;
    opcoes.porIA = true;
    opcoes.aoPrepararTexto = [escrito](QString t) { *escrito = std::move(t); };
    co_await arquivos_do_projeto::gravar(c.zona, kMemoria, novo, projeto, std::move(opcoes));
    co_return Acao{.nome = nome,
                   .ok = true,
                   .rotulo = idioma::t(reescrever ? u"Reescreveu a memória do projeto"_s
                                                  : u"Guardou na memória do projeto"_s),
                   .saida = u"LUMORA.md atualizado. Isto volta em toda conversa nova sobre este projeto."_s,
                   .detalhe = kMemoria,
                   .diff = ferramentas::montarDiff(atual, *escrito)};
}

// One way to reach the database: marcador is both the path looked for in the project and the key
// comandoDaPorta() branches on, while nome is only shown to the reader.
struct Porta {
    QString marcador;
    QString nome;
};

// The Django door runs manage.py with the first Python the shell finds, once: a failed query
// is never run again by another interpreter.
const QString kPythonDoDjango = u"\"$(command -v python3 || command -v python)\" manage.py "_s;

// What names the database engine behind Django's default connection.
QString sondaDoDjango() {
    return kPythonDoDjango + u"shell -c "_s +
           terminal::aspasDeShell(u"from django.db import connection; print(connection.vendor)"_s);
}

// The command of a door for a checked statement; none for an engine it cannot hold to reading
// (`motor`: what the Django probe printed). Each database runs it inside a read-only
// transaction, SQLite's shell in its read-only, safe mode (no file functions, no extensions).
std::optional<QString> comandoDaPorta(const QString& marcador, const QString& sql,
                                      const QString& motor = {}) {
    // The checked statement arrives without its final ";", so one is added here; without it the
    // statement would run into ROLLBACK.
    const QString emTransacao = u"START TRANSACTION READ ONLY;\n"_s + sql + u";\nROLLBACK;\n"_s;
    if (marcador == u"wp-config.php"_s)
        return u"wp db query "_s + terminal::aspasDeShell(emTransacao) + u" --skip-column-names"_s;
    if (marcador == u"artisan"_s) {
        // Two layers of quoting, innermost first: the SQL sits in a single-quoted PHP string, and
        // the whole PHP program is then quoted for the shell. Backslashes must be doubled before
        // quotes are escaped. WHERE n = 'x' becomes WHERE n = \'x\'; in the opposite order the
        // added backslashes would be doubled too and the quote would end the PHP string.
        QString emPhp = sql;
        emPhp.replace(u"\\"_s, u"\\\\"_s);
        emPhp.replace(u"'"_s, u"\\'"_s);
        return u"php artisan tinker --execute="_s +
               terminal::aspasDeShell(
                   u"$c = DB::connection(); $d = $c->getDriverName(); "
                   u"if ($d === 'mysql' || $d === 'mariadb') $c->statement('START TRANSACTION READ ONLY'); "
                   u"elseif ($d === 'pgsql') $c->statement('BEGIN READ ONLY'); "
                   u"elseif ($d === 'sqlite') $c->statement('PRAGMA query_only = ON'); "
                   u"else throw new Exception('consulta somente leitura indisponível para ' . $d); "
                   u"try { echo json_encode($c->select('"_s +
                   emPhp + u"')); } finally { if ($d !== 'sqlite') $c->statement('ROLLBACK'); }"_s);
    }
    // The statement travels as an argument of printf %s, not as its format, so a "%" in a LIKE
    // pattern reaches the client unchanged. What follows "--" is passed by dbshell to the database
    // client.
    if (motor == u"sqlite"_s)
        return u"printf %s "_s + terminal::aspasDeShell(sql) + u" | "_s + kPythonDoDjango +
               u"dbshell -- -readonly -safe"_s;
    // ON_ERROR_STOP makes psql exit with an error when the statement fails; reading from a pipe it
    // would otherwise carry on and end as a success. -q keeps its status messages out of the
    // result.
    if (motor == u"postgresql"_s)
        return u"printf %s "_s + terminal::aspasDeShell(u"BEGIN READ ONLY;\n"_s + sql + u";\nROLLBACK;\n"_s) +
               u" | "_s + kPythonDoDjango + u"dbshell -- -q -v ON_ERROR_STOP=1"_s;
    if (motor == u"mysql"_s)
        return u"printf %s "_s + terminal::aspasDeShell(emTransacao) + u" | "_s + kPythonDoDjango +
               u"dbshell"_s;
    // Reached for other engines and for an empty motor, which is what a failed probe leaves
    // behind.
    return std::nullopt;
}

// Checks run from cheap to costly: project, statement, door, then terminal. Refusals the model can
// act on come back as an Acao with ok false, while a missing or network project throws.
QCoro::Task<Acao> consultarBanco(ChamadaDeFerramenta c) {
    std::optional<Projeto> projeto = c.projeto;
    if (!projeto) projeto = c.servicos->projetos().atual();
    if (!projeto) throw ErroDeEstado(u"Abra um projeto antes."_s);
    if (projeto->naRede())
        throw ErroDeEstado(u"Pasta em rede não tem terminal do outro lado; não dá para consultar o banco por ela."_s);
    const QString nome = c.ferramenta->nome;
    const QString sql = argumento(c.argumentos, "sql").trimmed();
    QString checado;
    // Built once because two checks answer with it: the general one just below and the backslash
    // one after the door is known.
    const Acao recusada{.nome = nome,
                        .ok = false,
                        .rotulo = idioma::t(u"Consulta recusada"_s),
                        .saida = u"Só leitura por aqui: SELECT, SHOW, DESCRIBE ou EXPLAIN, uma consulta por vez. Para "
                                 u"mudar dado, peça à pessoa — escrita em banco de produção não é coisa que se faça de "
                                 u"passagem."_s,
                        .detalhe = cortado(sql, 60)};
    // checado is filled only on success. Past this point it replaces sql, so what was checked is
    // what runs.
    if (!ferramentas::consultaSomenteLeitura(sql, &checado)) co_return recusada;
    const QList<Porta> portas{{u"wp-config.php"_s, u"WordPress (wp-cli)"_s},
                              {u"artisan"_s, u"Laravel (artisan tinker)"_s},
                              {u"manage.py"_s, u"Django (manage.py dbshell)"_s}};
    std::optional<Porta> escolhida;
    // The first marker found wins, so a project holding both wp-config.php and artisan is queried
    // through WordPress. A lookup that throws counts as not found and the next door is tried.
    for (const Porta& p : portas) {
        bool tem = false;
        try {
            tem = co_await arquivos_do_projeto::existe(c.zona, p.marcador, projeto, false);
        } catch (...) {
            tem = false;
        }
        if (tem) {
            escolhida = p;
            break;
        }
    }
    if (!escolhida)
        co_return Acao{.nome = nome,
                       .ok = false,
                       .rotulo = idioma::t(u"Não achei como falar com o banco"_s),
                       .saida = u"Este projeto não tem wp-config.php, artisan nem manage.py — são as três portas que sei "
                                u"usar sem pedir senha a ninguém. Diga qual comando o projeto usa para consultar o banco e "
                                u"eu rodo por rodar_comando."_s,
                       .detalhe = projeto->caminho};
    // The WordPress and Django doors hand the statement to the database's own client, where a
    // backslash starts a meta-command ("\!" runs a shell on that side); Laravel's goes
    // through PHP, which has none.
    if (escolhida->marcador != u"artisan"_s && checado.contains(u'\\')) co_return recusada;
    const auto terminal = c.servicos->terminais().de(c.executor->conversaDeExecucao(c.conversaId));
    const Acao semTerminal{.nome = nome,
                           .ok = false,
                           .rotulo = idioma::t(u"Não consultei"_s),
                           .saida = u"O terminal não abriu."_s,
                           .detalhe = escolhida->nome};
    QString motor;
    // Laravel's command asks for the driver inside its own PHP and WordPress needs no engine name,
    // so only Django pays for this extra run.
    if (escolhida->marcador == u"manage.py"_s) {
        const std::optional<SaidaDoComando> sonda =
            co_await terminal->rodar(c.zona, sondaDoDjango(), projeto->caminho, QString());
        if (!sonda) co_return semTerminal;
        // The engine's name is the last line the probe printed.
        const QStringList linhas = sonda->textoDoComando().trimmed().split(u'\n');
        // Lines printed before the answer are ignored: "aviso\npostgresql" gives "postgresql". A
        // probe that failed leaves motor empty, and the query is then never sent.
        if (sonda->deuCerto() && !linhas.isEmpty()) motor = linhas.last().trimmed();
    }
    const std::optional<QString> comando = comandoDaPorta(escolhida->marcador, checado, motor);
    if (!comando)
        co_return Acao{
            .nome = nome,
            .ok = false,
            .rotulo = idioma::t(u"Não achei como falar com o banco"_s),
            .saida = u"Só sei manter em leitura os bancos SQLite, PostgreSQL e MySQL do Django; este projeto "
                     u"respondeu \""_s +
                     cortado(motor, 60) + u"\". Diga qual comando o projeto usa para consultar o banco."_s,
            .detalhe = escolhida->nome};
    const std::optional<SaidaDoComando> saida =
        co_await terminal->rodar(c.zona, *comando, projeto->caminho, QString());
    if (!saida) co_return semTerminal;
    // What the command printed, without the shell's echo of it (the model reads no screen).
    QString texto = saida->textoDoComando().trimmed();
    // Applies to failed commands too, so the text alone does not tell success; ok below carries
    // that.
    if (texto.isEmpty()) texto = u"A consulta não devolveu linha nenhuma."_s;
    else if (texto.size() > kMaiorSaida) texto = texto.left(kMaiorSaida) + u"\n[... cortado ...]"_s;
    co_return Acao{.nome = nome,
                   .ok = saida->deuCerto(),
                   .rotulo = idioma::t(u"Consultou o banco ("_s) + escolhida->nome + u')',
                   .saida = texto,
                   .detalhe = cortado(checado, 80)};
}

} // namespace

namespace ferramentas {

// Works by refusal: comments are removed, then the text must be one statement, begin with a
// reading word and contain none of the listed words. The words are matched inside string literals
// as well, so WHERE acao = 'delete' is refused although it only reads.
bool consultaSomenteLeitura(const QString& sql, QString* checado) {
    static const QRegularExpression linha(u"--[^\\n]*"_s);
    static const QRegularExpression bloco(u"/\\*.*?\\*/"_s, QRegularExpression::DotMatchesEverythingOption);
    QString t = sql;
    t.replace(linha, u" "_s);
    t.replace(bloco, u" "_s);
    t = t.trimmed();
    if (t.isEmpty()) return false;
    // Only one ";" is dropped: "SELECT 1;" passes as "SELECT 1", while "SELECT 1;;" keeps one and
    // fails the next test.
    if (t.endsWith(u';')) t = t.chopped(1).trimmed();
    if (t.contains(u';')) return false;
    static const QRegularExpression inicio(u"^\\s*(select|show|describe|desc|explain|with)\\b"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    // "with" and "explain" may also lead a statement that writes, as in WITH x AS (...) DELETE, so
    // this test depends on the word list after it.
    if (!inicio.match(t).hasMatch()) return false;
    static const QRegularExpression proibidas(
        u"\\b(insert|update|delete|drop|alter|truncate|create|replace|grant|revoke|rename|call|do|handler|load|lock|"
        u"set|commit|rollback)\\b|\\binto\\s+(outfile|dumpfile)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Whole words only, and "_" counts as a letter: updated_at and last_update pass, a column
    // named update does not. The function REPLACE() is refused along with the statement.
    if (proibidas.match(t).hasMatch()) return false;
    // These functions read or write files, large objects, settings, sequences or other
    // servers, or stop sessions, from inside a SELECT.
    static const QRegularExpression efeitos(
        u"\\b(load_file|pg_read_file|pg_read_binary_file|pg_ls_dir|pg_stat_file|pg_file_write|lo_import|lo_export|"
        u"lo_unlink|lo_create|lo_put|lo_from_bytea|set_config|pg_terminate_backend|pg_cancel_backend|pg_reload_conf|"
        u"pg_rotate_logfile|pg_switch_wal|nextval|setval|dblink\\w*|copy|xp_cmdshell|sys_exec|sys_eval)\\b"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (efeitos.match(t).hasMatch()) return false;
    // SQLite's shell: its file, editor and extension functions and table functions, and a
    // line that starts with "." (its own commands: ".shell", ".output", ".load").
    static const QRegularExpression doSqlite(
        u"\\b(writefile|readfile|edit|load_extension|fsdir|zipfile|zipfile_cds|fts3_tokenizer)\\b|(^|\\n)\\s*\\."_s,
        QRegularExpression::CaseInsensitiveOption);
    // Checked for each door, since the engine is not known yet. A line beginning with a number
    // such as ".5" is refused too.
    if (doSqlite.match(t).hasMatch()) return false;
    // Written last, so a refused statement leaves the caller's string untouched.
    if (checado) *checado = t;
    return true;
}

} // namespace ferramentas

namespace corpos_projeto {

// The names are the keys under which the executor finds these bodies, so they must match the names
// the tools are called by.
void registrar(Ferramentas& executor) {
    executor.registrar(u"memoria_do_projeto"_s, memoriaDoProjeto);
    executor.registrar(u"consultar_banco"_s, consultarBanco);
}

} // namespace corpos_projeto
