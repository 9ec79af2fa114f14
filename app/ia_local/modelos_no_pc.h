#pragma once

// The GGUF models already on this computer: the app's models folder (where its downloads go,
// or a folder the person chose), the folders another desktop runner keeps its models in, and
// the content-addressed stores of a local model server, whose manifests name their blobs.
// Scans read names and sizes only, never follow a link (a linked folder or file is passed
// over, so nothing outside these places is listed), open regular files only and run on a
// worker thread.

#include <QCoro/QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

enum class OrigemDoModelo { lumora, lmStudio, ollama };

struct ModeloNoPc {
    // The model file: the first part of a split model, the blob of a store.
    QString caminho;
    // The file name; for a store the model and its tag joined by ":".
    QString nome;
    // Bytes of the file, or of all parts of a split model.
    qint64 tamanho = 0;
    OrigemDoModelo origem = OrigemDoModelo::lumora;
    // The name the engine, the local provider and paired phones know the model by.
    QString apelido() const;
    bool operator==(const ModeloNoPc&) const = default;
};

struct PastasConhecidas {
    QString home;
    QStringList ollama;
    QStringList lmStudio;
    // From an environment ("HOME", else "USERPROFILE"; "OLLAMA_MODELS" when set and not empty).
    static PastasConhecidas doAmbiente(const QMap<QString, QString>& ambiente);
    static PastasConhecidas doProcesso();
};

namespace modelos_no_pc {

// The alias rule on a name.
QString apelidoDe(const QString& nome);
// The home folder joined with "LumoraIA" and "modelos" (relative without a home).
QString pastaPadrao(const QString& home);
// The scan on the calling thread; throws when the size of a file found cannot be read (a
// file gone since it was listed is passed over).
QList<ModeloNoPc> procurarAgora(const QString& pastaDeModelos, const PastasConhecidas& pastas);
// The GGUF files of one folder, split models grouped and kept only when whole.
QList<ModeloNoPc> varrerGguf(const QString& pasta, OrigemDoModelo origem);
// The models among regular files listed a moment ago, as varrerGguf groups them; a file gone
// since its listing is passed over, with the split model it was a part of.
QList<ModeloNoPc> modelosDosArquivos(const QStringList& listados, OrigemDoModelo origem);
QList<ModeloNoPc> modelosDoOllama(const QString& loja);
// The file begins with "GGUF" (a regular file, not reached through a final link).
bool ehGguf(const QString& caminho);

} // namespace modelos_no_pc

// The scan on a worker thread: de-duplicated by path (the first place wins) and sorted by
// name without regard to case.
QCoro::Task<QList<ModeloNoPc>> procurarModelosNoPc(QString pastaDeModelos, PastasConhecidas pastas);
