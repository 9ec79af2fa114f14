/*
 * Turns the server's skill records into the catalogue and answers the questions the screens ask
 * about one record. A reply passes through registrosDaResposta, which checks its shape, and then
 * normalizarCatalogoHabilidades, which rewrites the records this program treats specially. The
 * record helpers mostly build on sim and textoDe, which read missing or oddly typed keys without
 * failing, so the code above them needs no checks of its own. Matching a skill to an MCP server
 * compares normalised identities, with the in-house table supplying slugs and aliases.
 * UltimoCatalogoDeHabilidades holds a catalogue and signals each replacement.
 */
#include "ui/habilidades_page/catalogo_habilidades.h"

#include "core/mcp/mcp.h"

#include <QSet>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace habilidades_page {

const QList<HabilidadeDaCasa>& habilidadesDaCasa() {
    // The in-house servers whose skills the catalogue lists; the database reader of this
    // computer also answers by the names of the two engines it reads.
    static const QList<HabilidadeDaCasa> tabela = {
        {u"mcp_relatorios", u"relatorios", {}},
        {u"mcp_agenda_da_equipe", u"agenda_da_equipe", {}},
        {u"mcp_notas", u"notas", {}},
        {u"banco_local", u"banco_local", {u"postgres_local"_s, u"mysql_local"_s}},
    };
    return tabela;
}

namespace {

// Matches the id exactly, case included. The pointer leads into the static table, so it stays
// valid after the call and the caller must not free it; any other id gives nullptr.
const HabilidadeDaCasa* daCasa(const QString& id) {
    for (const HabilidadeDaCasa& h : habilidadesDaCasa())
        if (id == QStringView(h.id)) return &h;
    return nullptr;
}

} // namespace

// A reply that is not an object counts as empty, just like one without "data". Once "data" is
// found, its shape is all or nothing: a list holding one object and the number 3 throws instead of
// returning the one good record.
QList<Json> registrosDaResposta(const Json& resposta) {
    const Json* dados = resposta.is_object() ? json::campo(resposta, "data") : nullptr;
    if (!dados) return {};
    if (!dados->is_array()) throw json::ErroDeFormato("\"data\" is not a list");
    QList<Json> r;
    r.reserve(qsizetype(dados->size()));
    for (const Json& x : *dados) {
        if (!x.is_object()) throw json::ErroDeFormato("a skill record is not an object");
        r.append(x);
    }
    return r;
}

// Works on copies and keeps the server's order, so the list passed in stays as it was received.
QList<Json> normalizarCatalogoHabilidades(const QList<Json>& registros) {
    QList<Json> r;
    r.reserve(registros.size());
    for (const Json& registro : registros) {
        const Json* id = json::campo(registro, "id");
        const QString texto = id ? json::formaDeTexto(*id) : QString();
        if (texto == u"zu") continue;
        Json copia = registro;
        // These keys overwrite whatever the server sent. The id "mcp_notas" becomes tipo "nativa",
        // categoria "mcp" and mcp_servidor "notas", and servidorMcpDaHabilidade later reads that
        // slug straight from the record.
        if (const HabilidadeDaCasa* h = daCasa(texto)) {
            copia["tipo"] = "nativa";
            copia["categoria"] = "mcp";
            copia["mcp_servidor"] = json::js(QString::fromUtf16(h->slug));
        } else if (texto == u"database_read") {
            // The group text is the same literal that the connection flows compare against to pick
            // the database dialog, so both places have to change together.
            copia["tipo"] = "conectar";
            copia["provedor"] = "database";
            copia["categoria"] = "conexao";
            copia["grupo"] = "Bancos de dados";
        }
        r.append(std::move(copia));
    }
    return r;
}

QString textoDoCatalogo(const QList<Json>& catalogo) {
    // Starting from an explicit array makes an empty catalogue come out as [] and not as null.
    Json lista = Json::array();
    for (const Json& x : catalogo)
        lista.push_back(x);
    return QString::fromStdString(lista.dump(2));
}

bool sim(const Json& registro, const char* chave) {
    const Json* v = registro.is_object() ? json::campo(registro, chave) : nullptr;
    // The type test has to come before get<bool>(), which throws on any other type; the number 1
    // or the text "true" therefore counts as false.
    return v && v->is_boolean() && v->get<bool>();
}

// Also accepts a value that is not an object and answers with an empty text, so the key lookup
// runs on objects alone.
QString textoDe(const Json& registro, const char* chave) {
    const Json* v = registro.is_object() ? json::campo(registro, chave) : nullptr;
    return v ? json::formaDeTexto(*v) : QString();
}

QString categoriaDe(const Json& registro) {
    const QString c = textoDe(registro, "categoria");
    // A category that is present but empty falls back to the default as well.
    return c.isEmpty() ? QString::fromUtf16(kHabilidade) : c;
}

// Searching for "  GMail " finds "Google Gmail". Accents are kept as typed, so "memoria" does not
// find "Memória".
bool corresponde(const QString& busca, const QString& texto) {
    const QString b = busca.trimmed().toLower();
    return b.isEmpty() || texto.toLower().contains(b);
}

QString textoDeBusca(const Json& registro) {
    // The spaces keep the end of one field and the start of the next from joining into a word that
    // neither contains.
    return textoDe(registro, "nome") + u' ' + textoDe(registro, "descricao") + u' ' +
           textoDe(registro, "conta");
}

bool passaFiltro(const QString& filtro, const Json& registro) {
    if (filtro == u"ativas") return sim(registro, "ligada");
    if (filtro == u"disponiveis") return sim(registro, "disponivel");
    if (filtro == u"conectado") return sim(registro, "conectado");
    // A record without the key "conectado" counts as disconnected.
    if (filtro == u"desconectado") return !sim(registro, "conectado");
    // The keys "local" and "remoto" that filtrosDe offers for MCP also end here, so they do not
    // narrow the skills in this function.
    return true;
}

// The first text of each pair is the key passaFiltro compares, so renaming one here silently turns
// its filter into "keep everything"; the second is display text. The order is that of the chips.
QList<std::pair<QString, QString>> filtrosDe(const QString& categoria) {
    if (categoria == QStringView(kConexao))
        return {{u"todos"_s, u"Todos"_s},
                {u"conectado"_s, u"Conectado"_s},
                {u"desconectado"_s, u"Desconectado"_s}};
    if (categoria == QStringView(kMcp))
        return {{u"todos"_s, u"Todos"_s},
                {u"ativas"_s, u"Ativas"_s},
                {u"local"_s, u"Local"_s},
                {u"remoto"_s, u"Remoto"_s}};
    return {{u"todos"_s, u"Todos"_s}, {u"ativas"_s, u"Ativas"_s}, {u"disponiveis"_s, u"Disponíveis"_s}};
}

// The order decides: an integrated skill counts as such even when "ligada" is false, and one that
// is both on and available is reported as on.
EstadoDaHabilidade estadoDe(const Json& registro) {
    if (textoDe(registro, "tipo") == u"integrada") return EstadoDaHabilidade::integrada;
    if (sim(registro, "ligada")) return EstadoDaHabilidade::ligada;
    if (sim(registro, "disponivel")) return EstadoDaHabilidade::disponivel;
    return EstadoDaHabilidade::indisponivel;
}

QString rotuloDoEstado(EstadoDaHabilidade estado) {
    // Without a default branch the compiler can warn when a new state has no label; until it gets
    // one, such a state falls to the text after the switch.
    switch (estado) {
    case EstadoDaHabilidade::integrada:
    case EstadoDaHabilidade::ligada:
        return u"Ativa"_s;
    case EstadoDaHabilidade::disponivel:
        return u"Desligada"_s;
    case EstadoDaHabilidade::indisponivel:
        break;
    }
    return u"Indisponível nesta conta"_s;
}

// The table is built on the first call and kept. Its keys are skill ids, and an id without an
// entry gets the general sentence at the end, so a new skill can appear before a text is written
// for it.
QString detalheDaHabilidade(const QString& id) {
    static const QHash<QString, QString> detalhes = {
        {u"internet"_s, u"A IA procura na internet antes de responder quando a pergunta é sobre algo "
                        u"recente. O que ela procura "
                        u"sai daqui como texto de busca; o resultado entra na resposta."_s},
        {u"visao"_s,
         u"A IA enxerga as imagens que você anexa. A foto vai para o provedor do modelo escolhido para "
         u"ser lida."_s},
        {u"memoria"_s,
         u"A IA anota o que vale lembrar de você entre conversas e usa nas próximas. Você vê e apaga "
         u"tudo em Perfil → Memória."_s},
        {u"audio"_s,
         u"Transcreve o que você fala pelo microfone. O áudio vai para o nosso servidor, vira texto e é "
         u"apagado na hora — nada de áudio fica guardado."_s},
        {u"google_agenda"_s,
         u"A IA lê, cria, edita e exclui eventos e reuniões. Pode gerar Google Meet e convidar "
         u"pessoas; toda alteração pede confirmação."_s},
        {u"google_contatos"_s,
         u"A IA procura, cria, edita e exclui contatos. Excluir é permanente no Google e "
         u"sempre pede confirmação."_s},
        {u"google_gmail"_s, u"A IA procura e lê mensagens, trabalha com rascunhos, envia, responde, marca, "
                            u"organiza e move para a lixeira. Escritas pedem confirmação."_s},
        {u"google_drive"_s,
         u"A IA procura e lê arquivos, cria pastas e arquivos, renomeia, move, edita e cria ou remove link "
         u"compartilhado. Seus arquivos não passam pelo aparelho: o pedido vai ao nosso servidor, que usa a "
         u"sua "
         u"autorização e devolve só o resultado."_s},
        {u"google_tarefas"_s,
         u"A IA lista, cria, edita, conclui e exclui tarefas do Google Tasks. Toda mudança "
         u"pede confirmação antes de acontecer."_s},
        {u"email_privado"_s,
         u"Conecta uma conta de domínio próprio ou qualquer provedor tradicional. IMAP lê, procura e "
         u"organiza; "
         u"SMTP envia. A IA também cria rascunhos e usa o conteúdo para resumir ou analisar. A senha fica "
         u"cifrada."_s},
        {u"database_read"_s,
         u"Conecta PostgreSQL, MySQL ou MariaDB hospedado para a IA listar tabelas, entender colunas e "
         u"executar "
         u"análises. O servidor aceita apenas uma consulta de leitura por vez, limita resultados e abre a "
         u"transação como somente leitura. Banco local, VPN ou intranet usa MCP no computador ou remote."_s},
        {u"microsoft_word"_s,
         u"Trabalha em arquivos .docx reais usando a pasta do projeto e a permissão de arquivos. Não usa "
         u"Microsoft 365: tudo acontece no aparelho, na pasta compartilhada ou no servidor SSH escolhido."_s},
        {u"microsoft_excel"_s, u"Cria e altera células, valores e fórmulas em arquivos .xlsx reais. O "
                               u"arquivo continua local e pode ser "
                               u"aberto no Excel, LibreOffice ou aplicativo de planilhas do celular."_s},
        {u"microsoft_powerpoint"_s,
         u"Cria slides e altera textos em arquivos .pptx reais, preservando as outras partes do arquivo. Não "
         u"exige conta Microsoft nem Microsoft 365."_s},
        {u"whatsapp"_s,
         u"As conversas do SEU WhatsApp Business chegam na caixa Mensagens e a IA ajuda a ler, resumir e "
         u"responder (enviar sempre com o seu sim). As conversas ficam no seu aparelho: o Lumora só repassa, "
         u"cifrado. Nunca usa o número da Talvex."_s},
        {u"meta_paginas"_s, u"As mensagens da SUA Página do Facebook (Messenger) e do Instagram profissional "
                            u"ligado a ela chegam na "
                            u"caixa Mensagens, e a IA ajuda a ler, resumir e responder. As conversas ficam "
                            u"no seu aparelho: o Lumora "
                            u"só repassa, cifrado. Nunca usa as Páginas da Talvex."_s},
        {u"github"_s, u"Trabalha somente nos repositórios que você escolher ao instalar o GitHub App do "
                      u"Lumora. Lê código, "
                      u"branches, issues, pull requests, Actions e releases. Commit, comentário, merge, "
                      u"execução e exclusão "
                      u"sempre pedem confirmação; excluir um repositório inteiro não é oferecido à IA."_s},
    };
    return detalhes.value(
        id, u"Ligada, esta habilidade fica disponível para a IA usar quando o pedido precisar dela."_s);
}

QString rotuloCapacidade(const QString& chave) {
    if (chave == u"ver") return u"Ver"_s;
    if (chave == u"criar") return u"Criar"_s;
    if (chave == u"editar") return u"Editar"_s;
    if (chave == u"excluir") return u"Excluir"_s;
    return chave;
}

// "Agenda da Equipe" becomes "agenda_da_equipe" and " --Notas v2! " becomes "notas_v2". Accented
// letters are outside a-z and separate too: "Relatórios" becomes "relat_rios", so both sides of a
// comparison have to pass through here.
QString identidadeMcp(const QString& texto) {
    QString r;
    r.reserve(texto.size());
    bool separando = false;
    for (const QChar c : texto.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            // The "_" is written when the next kept character arrives, not when the separator is
            // seen; that merges runs and leaves none at the end, while the test for an empty
            // result leaves none at the start.
            if (separando && !r.isEmpty()) r += u'_';
            separando = false;
            r += c;
        } else {
            separando = true;
        }
    }
    return r;
}

// The record's own key wins over the in-house table; a blank one counts as absent. The table still
// resolves in-house ids in records that were not normalised.
std::optional<QString> servidorMcpDaHabilidade(const Json& registro) {
    const QString proprio = textoDe(registro, "mcp_servidor").trimmed();
    if (!proprio.isEmpty()) return proprio;
    if (const HabilidadeDaCasa* h = daCasa(textoDe(registro, "id"))) return QString::fromUtf16(h->slug);
    return std::nullopt;
}

// Collects the identities the server answers to, from its slug, its name and its URL, and asks
// whether the skill's slug is among them.
bool habilidadePertenceAoServidorMcp(const Json& registro, const ServidorMcp& servidor) {
    const std::optional<QString> slug = servidorMcpDaHabilidade(registro);
    if (!slug || slug->isEmpty()) return false;
    QSet<QString> identidades = {identidadeMcp(servidor.slug()), identidadeMcp(servidor.nome)};
    const QUrl url(servidor.url);
    if (url.isValid() && !url.path().isEmpty()) {
        // The last path segment often names the server: "/mcp/notas/" gives "notas", since empty
        // parts such as the one after the final slash are skipped.
        const QStringList partes = url.path().split(u'/', Qt::SkipEmptyParts);
        if (!partes.isEmpty()) identidades.insert(identidadeMcp(partes.last()));
    }
    for (const HabilidadeDaCasa& h : habilidadesDaCasa()) {
        if (*slug != QStringView(h.slug)) continue;
        // A server named "Postgres Local" has the identity "postgres_local", an alias of
        // banco_local; adding the skill's own slug then makes the final test succeed.
        for (const QString& apelido : h.apelidos)
            if (identidades.contains(identidadeMcp(apelido))) identidades.insert(identidadeMcp(*slug));
    }
    // A text without any a-z or 0-9 normalises to nothing; left in the set, it would match a slug
    // that also normalises to nothing.
    identidades.remove(QString());
    return identidades.contains(identidadeMcp(*slug));
}

} // namespace habilidades_page

void UltimoCatalogoDeHabilidades::definir(QList<Json> catalogo) {
    // The value is stored before the signal, so a listener that reads valor() gets the new
    // catalogue. The signal goes out even when the content is the same.
    _valor = std::move(catalogo);
    Q_EMIT mudou();
}
