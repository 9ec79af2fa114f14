#pragma once

// The local AI engine. Nothing runs on this computer yet, so stopping has nothing to stop.

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

class IaLocal {
public:
    static IaLocal& instance();
    // Stops the local API server, the phone bridge and the inference engine; never fails.
    QCoro::Task<> encerrar();
    bool _encerrado() const { return _parado; }
    // The catalogue's logo of each model maker's organisation ("qwen", "google", …); filled by
    // the catalogue when it loads.
    QHash<QString, QString> logosPorOrganizacao;

private:
    bool _parado = false;
};

namespace ia_local {
// A catalogue logo path that may be fetched: "logos/" and a plain lower-case ".webp" name.
bool caminhoDeLogoSeguro(const QString& caminho);
} // namespace ia_local
