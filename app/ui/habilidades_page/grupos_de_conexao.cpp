/*
 * Folds the flat catalogue items into provider groups and turns a group's name into its rank,
 * labels, texts and status key. porProvedor drives the first part: it names each item through
 * provedorDe, merges it into its group and sorts by ordemDoProvedor. The group name is the key
 * that the label functions compare literally, so renaming a provider means changing it in each of
 * them. The remaining functions read nested lists, poll answers and port fields, and keep no state
 * beyond constant tables.
 */
#include "ui/habilidades_page/grupos_de_conexao.h"

#include "ui/habilidades_page/catalogo_habilidades.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace habilidades_page {

// One connected item is enough. A group can therefore be connected and still have faltaConectar
// set, when another of its items waits for its own connection. An empty group is not connected.
bool GrupoDeConexao::conectado() const {
    return std::any_of(itens.cbegin(), itens.cend(), [](const Json& x) { return sim(x, "conectado"); });
}

QString provedorDe(const Json& item) {
    // The item's own group name wins over its id, so "google_drive" with "grupo" set to "Google
    // Workspace" lands in "Google Workspace". A blank one counts as absent.
    if (const QString g = textoDe(item, "grupo").trimmed(); !g.isEmpty()) return g;
    const QString id = textoDe(item, "id");
    if (id.startsWith(u"google_")) return u"Google"_s;
    if (id == u"whatsapp" || id.startsWith(u"facebook") || id.startsWith(u"meta")) return u"Meta"_s;
    return u"Outros"_s;
}

int ordemDoProvedor(const QString& grupo) {
    // A prefix test, so "Google" and "Google Workspace" tie at 0 and keep catalogue order between
    // them.
    if (grupo.startsWith(u"Google")) return 0;
    static const QStringList ordem = {u"E-mail privado"_s, u"Bancos de dados"_s, u"GitHub"_s, u"Meta"_s,
                                      u"Facebook e Instagram"_s};
    const qsizetype i = ordem.indexOf(grupo);
    // The list position moves up by one because 0 belongs to Google: "GitHub" is at index 2 and
    // ranks 3. A name not in the list, such as "Outros", ranks 6, after the last listed one at 5.
    return i < 0 ? 6 : int(i) + 1;
}

QList<GrupoDeConexao> porProvedor(const QList<Json>& itens) {
    QList<GrupoDeConexao> grupos;
    // Maps a group name to its position in `grupos`. Positions stay right while groups are
    // appended, but not after the sort, so the map is not used past the loop.
    QHash<QString, qsizetype> indice;
    for (const Json& item : itens) {
        const QString nome = provedorDe(item);
        auto it = indice.constFind(nome);
        if (it == indice.cend()) {
            it = indice.insert(nome, grupos.size());
            GrupoDeConexao g;
            g.nome = nome;
            grupos.append(std::move(g));
        }
        // Taken after the append above, which may move the list's storage and would leave an
        // earlier reference dangling.
        GrupoDeConexao& g = grupos[*it];
        g.itens.append(item);
        if (g.conta.isEmpty()) g.conta = textoDe(item, "conta").trimmed();
        // The flag is set and not cleared again: a later connected item does not undo it.
        if (textoDe(item, "tipo") == u"conectar" && !sim(item, "conectado")) g.faltaConectar = true;
    }
    // The sort must be stable for groups of equal rank to keep the order in which the catalogue
    // first named them.
    std::stable_sort(grupos.begin(), grupos.end(), [](const GrupoDeConexao& a, const GrupoDeConexao& b) {
        return ordemDoProvedor(a.nome) < ordemDoProvedor(b.nome);
    });
    return grupos;
}

bool conectavel(const QString& grupo) {
    // Exact names here, unlike the prefix test in ordemDoProvedor: another name starting with
    // "Google" sorts first but gets no connect button.
    static const QStringList conjunto = {
        u"Google"_s, u"Google Workspace"_s,    u"GitHub"_s, u"E-mail privado"_s, u"Bancos de dados"_s,
        u"Meta"_s,   u"Facebook e Instagram"_s};
    return conjunto.contains(grupo);
}

QString chaveDoStatus(const QString& grupo) {
    return grupo.startsWith(u"Google") ? u"Google"_s : grupo;
}

// `conectando` changes the Google and GitHub labels; the other labels stay the same while a flow
// runs.
QString rotuloConectar(const QString& grupo, bool conectando) {
    if (grupo == u"Google" || grupo == u"Google Workspace")
        return conectando ? u"Abrindo o Google..."_s : u"Conectar conta Google"_s;
    if (grupo == u"GitHub") return conectando ? u"Abrindo o GitHub..."_s : u"Conectar GitHub"_s;
    if (grupo == u"E-mail privado") return u"Conectar e-mail privado"_s;
    if (grupo == u"Bancos de dados") return u"Conectar banco externo"_s;
    if (grupo == u"Meta") return u"Conectar WhatsApp Business"_s;
    if (grupo == u"Facebook e Instagram") return u"Conectar Messenger e Instagram"_s;
    return u"Conectar"_s;
}

QString rotuloDesconectar(const QString& grupo) {
    if (grupo == u"Google" || grupo == u"Google Workspace") return u"Desconectar conta Google"_s;
    if (grupo == u"GitHub") return u"Desconectar GitHub"_s;
    if (grupo == u"E-mail privado") return u"Desconectar e-mail privado"_s;
    if (grupo == u"Bancos de dados") return u"Desconectar banco de dados"_s;
    if (grupo == u"Meta") return u"Desconectar WhatsApp Business"_s;
    if (grupo == u"Facebook e Instagram") return u"Desconectar uma Página ou Instagram"_s;
    return u"Desconectar"_s;
}

QString textoDaConfirmacao(const QString& grupo) {
    if (grupo == u"Google" || grupo == u"Google Workspace")
        return u"A IA perde o acesso à sua Agenda, Tarefas, Contatos, Gmail e Drive. A sua conta do Lumora e "
               u"as suas conversas não mudam, e você pode conectar de novo a qualquer hora — é assim que se "
               u"renova o acesso quando o Google o revoga."_s;
    if (grupo == u"GitHub")
        return u"O Lumora perde o acesso aos repositórios e a instalação do GitHub App é removida das contas "
               u"conectadas. Código, issues e pull requests existentes não são apagados."_s;
    if (grupo == u"E-mail privado")
        return u"A IA perde o acesso à caixa IMAP e ao envio SMTP. Nenhum e-mail é apagado do servidor e "
               u"você "
               u"pode conectar novamente."_s;
    if (grupo == u"Bancos de dados")
        return u"A IA perde o acesso de leitura ao banco. Nenhuma tabela ou dado é alterado, e você pode "
               u"conectar novamente quando quiser."_s;
    return u"As conversas deste número saem da caixa Mensagens deste e dos outros aparelhos, e a equipe "
           u"perde "
           u"o acesso. A sua conta do Lumora não muda, e dá para conectar de novo."_s;
}

QString iconeDaHabilidade(const QString& id) {
    // Matched on the exact id and built once, on the first call. An id without an entry gets the
    // "blocos" icon.
    static const QHash<QString, QString> tabela = {
        {u"internet"_s, u"globo"_s},
        {u"visao"_s, u"imagem"_s},
        {u"memoria"_s, u"cerebro"_s},
        {u"audio"_s, u"microfone"_s},
        {u"zu"_s, u"premio"_s},
        {u"google_agenda"_s, u"evento"_s},
        {u"google_contatos"_s, u"pessoas"_s},
        {u"google_gmail"_s, u"email"_s},
        {u"google_tarefas"_s, u"listaMarcada"_s},
        {u"google_drive"_s, u"documento"_s},
        {u"google_docs"_s, u"documento"_s},
        {u"email_privado"_s, u"arroba"_s},
        {u"database_read"_s, u"servidor"_s},
        {u"google_sheets"_s, u"tabela"_s},
        {u"microsoft_excel"_s, u"tabela"_s},
        {u"microsoft_powerpoint"_s, u"apresentacao"_s},
        {u"google_slides"_s, u"apresentacao"_s},
        {u"microsoft_word"_s, u"artigo"_s},
        {u"github"_s, u"arvore"_s},
        {u"meta_paginas"_s, u"conversa"_s},
        {u"cloudflare"_s, u"nuvem"_s},
        {u"facebook"_s, u"globo"_s},
        {u"instagram"_s, u"globo"_s},
    };
    return tabela.value(id, u"blocos"_s);
}

namespace {

// Joins the arrays stored under `chave` in the items whose id matches, in catalogue order. A
// missing field, a value that is not an array and entries that are not objects are skipped, so
// callers get objects or an empty list.
QList<Json> listasDe(const QList<Json>& catalogo, const char* id, const char* chave) {
    QList<Json> r;
    for (const Json& item : catalogo) {
        if (textoDe(item, "id") != QLatin1String(id)) continue;
        const Json* lista = json::campo(item, chave);
        if (!lista || !lista->is_array()) continue;
        for (const Json& x : *lista)
            if (x.is_object()) r.append(x);
    }
    return r;
}

} // namespace

QList<Json> numerosWhatsapp(const QList<Json>& catalogo) {
    return listasDe(catalogo, "whatsapp", "numeros");
}

QList<Json> contasMeta(const QList<Json>& catalogo) {
    return listasDe(catalogo, "meta_paginas", "contas_meta");
}

// With "nome" "Loja" and "pista" "1234" this gives "Loja · •••• 1234"; without a name it starts
// with "WhatsApp".
QString rotuloDoNumero(const Json& numero) {
    const QString nome = textoDe(numero, "nome");
    return (nome.isEmpty() ? u"WhatsApp"_s : nome) + u" · •••• "_s + textoDe(numero, "pista");
}

QString rotuloDaContaMeta(const Json& conta) {
    // Any "canal" other than "instagram", an absent one included, is labelled Messenger.
    return (textoDe(conta, "canal") == u"instagram" ? u"Instagram"_s : u"Messenger"_s) + u" · "_s +
           textoDe(conta, "nome");
}

bool podeConectarMais(const QList<Json>& catalogo, const char* id) {
    return std::any_of(catalogo.cbegin(), catalogo.cend(), [id](const Json& x) {
        // Both conditions must hold on the same item; permission on another id does not count.
        return textoDe(x, "id") == QLatin1String(id) && sim(x, "pode_conectar_mais");
    });
}

QString resultadoDoEstadoSimples(const Json& resposta) {
    return sim(resposta, "conectado") ? u"success"_s : u"pending"_s;
}

// `ultimoErro` may be null and is written only for a pending answer, so after success or an error
// it keeps what the caller had. A status other than "done" and "error", or none at all, counts as
// pending and lets polling go on.
QString resultadoDaCoexistencia(const Json& resposta, QString* ultimoErro) {
    const QString status = textoDe(resposta, "status");
    if (status == u"done") {
        const Json* resultado = json::campo(resposta, "result");
        // Being done is not enough: the finished connection must be of the coexistence mode,
        // otherwise the poll ends with an error.
        if (resultado && resultado->is_object() && textoDe(*resultado, "modo") == u"coexistencia")
            return u"success"_s;
        return u"error:A conexão concluída não é do WhatsApp Business do celular"_s;
    }
    if (status == u"error") return u"error:"_s + textoDe(resposta, "error");
    if (ultimoErro) *ultimoErro = textoDe(resposta, "ultimo_erro").trimmed();
    return u"pending"_s;
}

int portaOu(const QString& texto, int padrao) {
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    // " 5433 " gives 5433, while an empty field or "54a" gives `padrao`.
    return ok ? n : padrao;
}

} // namespace habilidades_page
