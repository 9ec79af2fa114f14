#pragma once

// The reads a plan-mode turn may make: "ler_arquivo", "listar_pasta", "encontrar_arquivos"
// and "buscar_arquivos", confined to the conversation's project, never through a link out
// of it, skipping private and secret-looking paths, refusing binary files, redacting
// secrets, and bounded in time (5 s), bytes, files, lines and characters. Every refusal is
// a code ("reference_blocked", "reference_outside_project", "reference_too_large", …).

#include "core/base/json.h"
#include "core/projetos/projeto.h"
#include "core/registros/zona.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

class AnfitriaoDasMencoes;

class LeiturasDoPlano {
public:
    static constexpr qint64 kPrazoMs = 5'000;
    static constexpr qsizetype kCaracteres = 16'000;

    // The text answer of one plan read; throws a failure code or SemPermissao. `mencoes`
    // answers the file door and the fence, and reads a remote project's files.
    static QCoro::Task<QString> executar(AnfitriaoDasMencoes& mencoes, Zona zona, QString ferramenta,
                                         Json argumentos, QString conversaId, std::optional<Projeto> projeto);
};

namespace leituras_plano {

// Whether the whole path matches the pattern: "*" any run without "/", "**/" nothing (at
// the start or after a "/") or any run ending in "/", "**" any run, "?" one character other
// than "/". False for an empty pattern, one over 128 characters or a path over 2,048.
bool padraoPlanoCasa(const QString& padrao, const QString& caminho);

} // namespace leituras_plano
