/*
 * Answers questions about a task run, partly by delegating to ExecucaoDaTarefa and partly by
 * rebuilding its checkpoint from the record's JSON. Reading compares each file's hashes once and
 * keeps only the resulting flags, which podeDesfazer later consults.
 */
#include "core/registros/leitura_da_execucao.h"

using namespace Qt::StringLiterals;

namespace {

QString textoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v ? json::formaDeTexto(*v) : QString();
}

// Strict on type: the number 1 or the text "true" counts as false.
bool verdadeiro(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_boolean() && v->get<bool>();
}

const Json* objetoDe(const Json& objeto, const char* chave) {
    const Json* v = json::campo(objeto, chave);
    return v && v->is_object() ? v : nullptr;
}


} // namespace

namespace leitura_da_execucao {

QString etapaEfetiva(const ExecucaoDaTarefa& e) {
    return e.etapaEfetiva();
}

QString pedido(const ExecucaoDaTarefa& e) {
    return e.pedido();
}

QStringList arquivosPersistidos(const ExecucaoDaTarefa& e) {
    const std::optional<ComprovanteDaTarefa> c = e.comprovante();
    return c ? c->arquivosPersistidos : QStringList();
}

bool comprovanteValido(const ExecucaoDaTarefa& e) {
    const std::optional<ComprovanteDaTarefa> c = e.comprovante();
    return c && c->valido();
}

bool podeRetomar(const ExecucaoDaTarefa& e) {
    return e.podeRetomar();
}

} // namespace leitura_da_execucao

// The checkpoint's own state outranks the per-file flags, and an empty file list leaves nothing to
// undo.
bool CheckpointSalvo::podeDesfazer() const {
    if (estado == u"restaurado") return false;
    for (const ArquivoSalvoDoCheckpoint& a : arquivos)
        if (a.alterado && !a.restaurado) return true;
    return false;
}

std::optional<CheckpointSalvo> CheckpointSalvo::de(const ExecucaoDaTarefa& e) {
    const Json* valor = objetoDe(e.toJson(), "checkpoint");
    if (!valor) return std::nullopt;
    CheckpointSalvo c;
    c.id = textoDe(*valor, "id").trimmed();
    if (c.id.isEmpty()) return std::nullopt;
    if (const Json* v = json::campo(*valor, "criado_em"); v && v->is_number())
        c.criadoEm = qint64(v->get<double>());
    c.estado = json::campo(*valor, "estado") ? textoDe(*valor, "estado") : u"ativo"_s;
    const Json* lista = json::campo(*valor, "arquivos");
    // A missing or malformed file list still yields the checkpoint, just without files.
    if (!lista || !lista->is_array()) return c;
    for (const Json& a : *lista) {
        if (!a.is_object()) continue;
        ArquivoSalvoDoCheckpoint arq;
        arq.caminho = textoDe(a, "caminho");
        arq.caminhoDestino = textoDe(a, "caminho_destino");
        arq.restaurado = verdadeiro(a, "restaurado");
        // The marker "-" stands for a file that did not exist before the turn. With existia false,
        // a hash_depois of "-" means still absent, hence unchanged, while any other non-empty hash
        // means created.
        const QString antes = verdadeiro(a, "existia") ? textoDe(a, "hash_antes") : u"-"_s;
        const QString depois = textoDe(a, "hash_depois");
        const QString destino = textoDe(a, "hash_destino_depois");
        // An empty hash means nothing was recorded and never counts as a change. The destination
        // is compared with the same before-state as the main path.
        arq.alterado = (!depois.isEmpty() && depois != antes) || (!destino.isEmpty() && destino != antes);
        c.arquivos << arq;
    }
    return c;
}
