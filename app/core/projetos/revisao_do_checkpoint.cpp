/*
 * Compares a file on disk with its state before a turn and lets single hunks be accepted or
 * undone. Both actions start from a fresh revisar, which checks the disk against the digest the
 * checkpoint expects and builds the diff, so hunk ids are looked up in a diff made at that moment.
 * Accepting changes only the entry's state and the key list, while undoing writes the disk first
 * and updates the checkpoint afterwards. The last two methods move the accepted keys between the
 * stored JSON and the in-memory map.
 */
#include "core/projetos/revisao_do_checkpoint.h"

#include "core/base/erros.h"
#include "core/base/relogio.h"
#include "core/texto/idioma.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace {

// The state of a path as a text: the digest of its bytes, or "-" when it does not exist.
QString estadoDe(const std::optional<QByteArray>& bytes) {
    return bytes ? RevisaoDoCheckpoint::sha256(*bytes) : u"-"_s;
}

// The state the checkpoint expects the file to be in now.
QString estadoEsperado(const ArquivoDoCheckpoint& a) {
    // Once restored, a file is expected to match its before-state, otherwise its after-state. A
    // file the turn created and that was then restored should therefore be absent, which is "-".
    if (a.estado == u"restaurado") return a.existia ? a.sha256Antes : u"-"_s;
    return a.existeDepois ? a.sha256Depois : u"-"_s;
}

// Finds the entry or throws, so callers get a valid reference into the checkpoint. The const_cast
// serves only the lookup; the entry is handed back as const.
const ArquivoDoCheckpoint& entrada(const CheckpointDoTurno& c, const QString& caminho) {
    const ArquivoDoCheckpoint* a = const_cast<CheckpointDoTurno&>(c).arquivo(caminho);
    if (!a) throw ErroDeEstado(idioma::t(u"Arquivo fora deste checkpoint."_s));
    return *a;
}

// ErroDeEstado carries its message as a QString; other exceptions offer only the bytes of what(),
// read as UTF-8.
QString mensagemDe(const std::exception& e) {
    if (const auto* estado = dynamic_cast<const ErroDeEstado*>(&e)) return estado->mensagem();
    return QString::fromUtf8(e.what());
}

// The checkpoint stays undoable while some changed file is not restored.
void atualizarEstadoDoTurno(CheckpointDoTurno& c) {
    const bool resta = std::any_of(c.arquivos.begin(), c.arquivos.end(), [](const ArquivoDoCheckpoint& a) {
        return a.mudou() && a.estado != u"restaurado";
    });
    if (resta) {
        c.estado = u"ativo"_s;
    } else {
        c.estado = u"restaurado"_s;
        c.restauradoEm = relogio::agoraMs();
    }
}

// Creates the parent folder, then writes through QSaveFile, which replaces the target only on
// commit, so a failed write leaves the old content in place. The file is then read back, and
// success requires the same bytes.
void gravarConferindo(const QString& caminho, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(caminho).path());
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw ErroDeEstado(u"Não consegui gravar "_s + caminho + u'.');
    if (RevisaoDoCheckpoint::lerAtual(caminho) != std::optional(bytes))
        throw ErroDeEstado(u"Não consegui gravar "_s + caminho + u'.');
}

} // namespace

QString RevisaoDoCheckpoint::sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

std::optional<QByteArray> RevisaoDoCheckpoint::lerAtual(const QString& caminho) {
    const QFileInfo info(caminho);
    // exists() follows links and is false for one whose target is gone; the second test makes such
    // a link count as present rather than absent.
    if (!info.exists() && !info.isSymLink()) return std::nullopt;
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return QByteArray(); // unreadable: never matches a digest
    return f.readAll();
}

std::optional<QByteArray> RevisaoDoCheckpoint::lerDoCofre(const QString& checkpointId,
                                                          const QString& digest) {
    // The folder name is the first 32 hex digits of the id's digest, so its length and characters
    // do not depend on the id.
    const QString arquivo =
        Checkpoints::pastaDoCofre() + u'/' + sha256(checkpointId.toUtf8()).left(32) + u'/' + digest;
    if (QFileInfo(arquivo).isSymLink()) return std::nullopt;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = f.readAll();
    // The file name is the digest of its content, so a mismatch shows the stored copy has changed
    // and it is treated as missing.
    if (sha256(bytes) != digest) return std::nullopt;
    return bytes;
}

QByteArray RevisaoDoCheckpoint::antes(const CheckpointDoTurno& c, const ArquivoDoCheckpoint& a) {
    if (!a.existia) return {};
    // Bytes still in memory count when they are the recorded ones (an empty file has none).
    if (a.sha256Antes.isEmpty() || sha256(a.antes) == a.sha256Antes) return a.antes;
    if (auto guardado = lerDoCofre(c.id, a.sha256Antes)) return *guardado;
    throw ErroDeEstado(u"O estado anterior de "_s + a.caminho + u" não está mais no cofre."_s);
}

std::optional<QString> RevisaoDoCheckpoint::textoUtf8(const QByteArray& bytes) {
    if (bytes.contains('\0')) return std::nullopt;
    // Stateless makes a sequence cut off at the end of the bytes an error, instead of being held
    // back for a later call.
    QStringDecoder decodificador(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString texto = decodificador.decode(bytes);
    if (decodificador.hasError()) return std::nullopt;
    // The decoder drops a leading byte-order mark; keeping it lets the text encode back.
    if (bytes.startsWith("\xEF\xBB\xBF") && !texto.startsWith(QChar(0xFEFF))) texto.prepend(QChar(0xFEFF));
    return texto;
}

QString RevisaoDoCheckpoint::chaveDoTrecho(const HunkDoDiff& h) {
    // The lines go in as JSON arrays so that their boundaries count: "a", "b" and "ab" give
    // different keys. The start line separates equal changes made at different places.
    Json antigas = Json::array(), novas = Json::array();
    for (const QString& l : h.linhasAntigas)
        antigas.push_back(json::js(l));
    for (const QString& l : h.linhasNovas)
        novas.push_back(json::js(l));
    const Json chave = Json::array({h.inicioAntigo, antigas, novas});
    return sha256(QByteArray::fromStdString(chave.dump()));
}

ArquivoParaRevisao RevisaoDoCheckpoint::revisar(const CheckpointDoTurno& c, const QString& caminho) {
    const ArquivoDoCheckpoint& a = entrada(c, caminho);
    ArquivoParaRevisao r;
    r.arquivo = a;
    const std::optional<QByteArray> atual = lerAtual(a.caminho);
    const QByteArray depois = atual.value_or(QByteArray());
    // Compares states, not just contents, so a file that has vanished or appeared unexpectedly
    // also counts as changed.
    const bool mudou = estadoDe(atual) != estadoEsperado(a);
    r.bytesDepois = depois.size();
    QByteArray bytesAntes;
    try {
        bytesAntes = antes(c, a);
    } catch (const std::exception& e) {
        // Without a before-state there is nothing to compare, so both flags are set and the
        // callers refuse to touch the file.
        r.binario = r.conflito = true;
        r.aviso = mensagemDe(e);
        return r;
    }
    r.bytesAntes = bytesAntes.size();
    // A conflict does not end the review: the diff is still made against the present text, and it
    // is the accept and undo methods that refuse.
    r.conflito = mudou;
    if (mudou) r.aviso = idioma::t(u"O arquivo mudou depois deste turno."_s);
    const auto textoAntes = textoUtf8(bytesAntes);
    const auto textoDepois = textoUtf8(depois);
    if (!textoAntes || !textoDepois) {
        r.binario = true;
        return r;
    }
    r.diff = DiffProfissional::criar(*textoAntes, *textoDepois);
    r.textoAtual = *textoDepois;
    return r;
}

void RevisaoDoCheckpoint::aceitarHunk(CheckpointDoTurno& c, TrechosAceitos& aceitos, const QString& caminho,
                                      int hunkId) {
    if (entrada(c, caminho).estado == u"restaurado")
        throw ErroDeEstado(idioma::t(u"Esta alteração já foi desfeita."_s));
    const ArquivoParaRevisao revisao = revisar(c, caminho);
    if (revisao.conflito)
        throw ErroDeEstado(idioma::t(u"O arquivo mudou depois deste turno. Revise novamente."_s));
    // Points into revisao.diff, so revisao must outlive every use of it.
    const HunkDoDiff* hunk = nullptr;
    if (revisao.diff)
        for (const HunkDoDiff& h : revisao.diff->hunks)
            if (!hunk && h.id == hunkId) hunk = &h;
    if (!hunk) throw ErroDeEstado(idioma::t(u"O trecho já não existe."_s));
    // entrada has already thrown for an unknown path, so this lookup finds the entry.
    ArquivoDoCheckpoint& a = *c.arquivo(caminho);
    QStringList& chaves = aceitos[a.caminho];
    const QString chave = chaveDoTrecho(*hunk);
    if (!chaves.contains(chave)) chaves << chave;
    // Checks the present hunks rather than the number of keys, so a leftover key cannot complete
    // the file. With three hunks, two accepted give "parcial" and the third gives "aceito".
    const bool todos = std::all_of(revisao.diff->hunks.begin(), revisao.diff->hunks.end(),
                                   [&](const HunkDoDiff& h) { return chaves.contains(chaveDoTrecho(h)); });
    a.estado = todos ? u"aceito"_s : u"parcial"_s;
}

ResultadoDeRestauracao RevisaoDoCheckpoint::restaurarHunk(CheckpointDoTurno& c, TrechosAceitos& aceitos,
                                                          const QString& caminho, int hunkId) {
    ResultadoDeRestauracao r;
    const ArquivoParaRevisao revisao = revisar(c, caminho);
    ArquivoDoCheckpoint& a = *c.arquivo(caminho);
    if (revisao.conflito) {
        r.naoSobrescritos << a.caminho;
        return r;
    }
    if (revisao.binario || !revisao.diff) {
        r.pendencias << a.caminho + u": arquivo binário não aceita hunk."_s;
        return r;
    }
    const HunkDoDiff* hunk = nullptr;
    for (const HunkDoDiff& h : revisao.diff->hunks)
        if (!hunk && h.id == hunkId) hunk = &h;
    if (!hunk) {
        r.pendencias << a.caminho + u": o trecho já não existe."_s;
        return r;
    }
    try {
        QStringList chaves;
        // An "aceito" file counts as having every hunk accepted, whatever the map holds. Undoing
        // the second of three then keeps the keys of the first and third.
        if (a.estado == u"aceito")
            for (const HunkDoDiff& h : revisao.diff->hunks)
                chaves << chaveDoTrecho(h);
        else
            chaves = aceitos.value(a.caminho);
        chaves.removeAll(chaveDoTrecho(*hunk));

        const QString novoTexto = DiffProfissional::reverter(revisao.textoAtual, *hunk);
        const QByteArray novos = novoTexto.toUtf8();
        // The person may have written to the file since the review was read.
        if (estadoDe(lerAtual(a.caminho)) != estadoEsperado(a))
            throw ErroDeEstado(idioma::t(u"O arquivo mudou depois deste turno. Revise novamente."_s));
        // A file that existed before is written even when the text is empty, since its
        // before-state may be an empty file; only a file the turn created is removed.
        if (a.existia || !novoTexto.isEmpty()) {
            gravarConferindo(a.caminho, novos);
            // Runs after the checked write, so a write that throws leaves the checkpoint as it
            // was.
            Checkpoints::guardarDepois(c, a.caminho, novos);
            a.existeDepois = true;
            // Undoing the last difference brings back the recorded digest and makes the file
            // "restaurado". A created file that still has text stays "parcial".
            a.estado = a.existia && sha256(novos) == a.sha256Antes ? u"restaurado"_s : u"parcial"_s;
        } else {
            if (!QFile::remove(a.caminho) || lerAtual(a.caminho))
                throw ErroDeEstado(u"Não consegui remover "_s + a.caminho + u'.');
            Checkpoints::guardarAusenciaDepois(c, a.caminho);
            a.estado = u"restaurado"_s;
        }
        // The map is touched only after the disk step succeeded; a restored file has no hunks left
        // to accept.
        if (chaves.isEmpty() || a.estado == u"restaurado")
            aceitos.remove(a.caminho);
        else
            aceitos[a.caminho] = chaves;
        atualizarEstadoDoTurno(c);
        r.restaurados << a.caminho;
    } catch (const std::exception& e) {
        r.pendencias << a.caminho + u": "_s + mensagemDe(e);
    }
    return r;
}

TrechosAceitos RevisaoDoCheckpoint::trechosDoJson(const Json& checkpoint) {
    TrechosAceitos r;
    const Json* lista = json::campo(checkpoint, "arquivos");
    if (!lista || !lista->is_array()) return r;
    for (const Json& e : *lista) {
        const Json* caminho = json::campo(e, "caminho");
        const Json* chaves = json::campo(e, "trechos_aceitos");
        // An entry without a usable path or key list is skipped, and the rest are still read.
        if (!caminho || !caminho->is_string() || !chaves || !chaves->is_array()) continue;
        QStringList lidas;
        for (const Json& k : *chaves)
            if (k.is_string() && !lidas.contains(json::qs(k))) lidas << json::qs(k);
        if (!lidas.isEmpty()) r.insert(json::qs(*caminho), lidas);
    }
    return r;
}

void RevisaoDoCheckpoint::gravarTrechos(Json& checkpoint, const CheckpointDoTurno& c,
                                        const TrechosAceitos& aceitos) {
    Json* lista = checkpoint.is_object() ? &checkpoint["arquivos"] : nullptr;
    if (!lista || !lista->is_array()) return;
    for (Json& e : *lista) {
        const Json* caminho = json::campo(e, "caminho");
        if (!caminho || !caminho->is_string()) continue;
        const QString p = json::qs(*caminho);
        const ArquivoDoCheckpoint* a = const_cast<CheckpointDoTurno&>(c).arquivo(p);
        const QStringList chaves = aceitos.value(p);
        // Erasing matters because the stored entry may still hold keys from an earlier save.
        if (!a || a->estado == u"restaurado" || chaves.isEmpty()) {
            e.erase("trechos_aceitos");
            continue;
        }
        Json j = Json::array();
        for (const QString& k : chaves)
            j.push_back(json::js(k));
        e["trechos_aceitos"] = j;
    }
}
