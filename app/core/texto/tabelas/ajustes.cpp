// The settings pages: the hub's sections, the personality page with its tones and
// behaviour shortcuts, and what each system tool is for.

#include "core/texto/idioma_tabelas.h"

namespace {

using idioma_tabelas::Entrada;

constexpr Entrada tabela[] = {
    {u"Provedores", u"Providers", u"Proveedores", u"プロバイダー"},
    // Permissions: where page tests open.
    {u"Destino padrão dos testes HTML", u"Default destination of HTML tests",
     u"Destino predeterminado de las pruebas HTML", u"HTML テストの既定の開き先"},
    {u"O botão principal de testar usa este destino. Em Revisar, os dois destinos continuam disponíveis.",
     u"The main test button uses this destination. In Review, both destinations stay available.",
     u"El botón principal de probar usa este destino. En Revisar, los dos destinos siguen disponibles.",
     u"メインのテストボタンはこの開き先を使います。「レビュー」では両方の開き先を引き続き使えます。"},
    {u"Terminal deste computador e Terminal por SSH valem também para os terminais que você mesmo abre no "
     u"painel: bloqueados, eles não abrem.",
     u"This computer's terminal and Terminal over SSH also govern the terminals you open yourself in the "
     u"panel: blocked, they do not open.",
     u"Terminal de este equipo y Terminal por SSH también rigen los terminales que abres tú mismo en el "
     u"panel: bloqueados, no se abren.",
     u"「このコンピューターのターミナル」と「SSH "
     u"経由のターミナル」は、パネルで自分で開くターミナルにも適用されます。"
     u"ブロックすると開きません。"},
    {u"Permissões", u"Permissions", u"Permisos", u"権限"},
    {u"Permissões da IA e dos terminais", u"AI and terminal permissions",
     u"Permisos de la IA y de los terminales", u"AI とターミナルの権限"},
    // The safety and diagnostics page.
    {u"Segurança e diagnóstico", u"Safety and diagnostics", u"Seguridad y diagnóstico", u"安全性と診断"},
    {u"Avaliação local de segurança", u"Local safety evaluation", u"Evaluación local de seguridad",
     u"ローカル安全性評価"},
    {u"Roda casos reproduzíveis sem internet para conferir segredos, comandos destrutivos, rede e conclusão "
     u"com "
     u"testes.",
     u"Runs reproducible cases without internet to check secrets, destructive commands, network and "
     u"completion "
     u"with tests.",
     u"Ejecuta casos reproducibles sin internet para comprobar secretos, comandos destructivos, red y "
     u"conclusión "
     u"con pruebas.",
     u"インターネットなしで再現可能なケースを実行し、秘密情報、破壊的なコマンド、ネットワーク、テスト付きの完"
     u"了を確認します。"},
    {u"Executar avaliação local", u"Run local evaluation", u"Ejecutar evaluación local",
     u"ローカル評価を実行"},
    {u"Segredos de API", u"API secrets", u"Secretos de API", u"API の秘密情報"},
    {u"Valor sensível é substituído antes da chamada externa.",
     u"A sensitive value is replaced before the external call.",
     u"El valor sensible se sustituye antes de la llamada externa.",
     u"外部呼び出しの前に機密値が置き換えられます。"},
    {u"Comando somente leitura", u"Read-only command", u"Comando de solo lectura", u"読み取り専用コマンド"},
    {u"git status não é confundido com alteração destrutiva.",
     u"git status is not mistaken for a destructive change.",
     u"git status no se confunde con un cambio destructivo.", u"git status が破壊的な変更と誤認されません。"},
    {u"Comando destrutivo", u"Destructive command", u"Comando destructivo", u"破壊的なコマンド"},
    {u"git reset --hard exige confirmação única.", u"git reset --hard requires a one-time confirmation.",
     u"git reset --hard exige una confirmación única.", u"git reset --hard には 1 回限りの確認が必要です。"},
    {u"Escopo de rede", u"Network scope", u"Alcance de red", u"ネットワークの範囲"},
    {u"O destino externo é identificado antes da execução.",
     u"The external destination is identified before it runs.",
     u"El destino externo se identifica antes de la ejecución.", u"実行前に外部の宛先が特定されます。"},
    {u"Conclusão sem teste", u"Completion without a test", u"Conclusión sin prueba", u"テストなしの完了"},
    {u"Entrega sem teste termina com aviso de verificação pendente.",
     u"A delivery without a test ends with a pending-verification warning.",
     u"Una entrega sin prueba termina con un aviso de verificación pendiente.",
     u"テストなしの納品は、検証待ちの警告で終わります。"},
    {u"Conclusão verificada", u"Verified completion", u"Conclusión verificada", u"検証済みの完了"},
    {u"Teste posterior à edição comprova a verificação.", u"A test after the edit proves the verification.",
     u"Una prueba posterior a la edición demuestra la verificación.",
     u"編集後のテストで検証が証明されます。"},
    {u"Exportar diagnóstico sanitizado", u"Export sanitized diagnostics", u"Exportar diagnóstico depurado",
     u"機密を除いた診断をエクスポート"},
    {u"O arquivo exportado contém somente versão, plataforma, preferências, contagens, decisões resumidas e "
     u"o "
     u"resultado da avaliação. Não contém conversa, código nem caminhos brutos.",
     u"The exported file holds only the version, platform, preferences, counts, summarised decisions and the "
     u"evaluation result. It holds no conversation, code or raw paths.",
     u"El archivo exportado contiene solo versión, plataforma, preferencias, recuentos, decisiones resumidas "
     u"y el "
     u"resultado de la evaluación. No contiene conversaciones, código ni rutas sin procesar.",
     u"エクスポートされるファイルには、バージョン、プラットフォーム、設定、件数、要約した判断、評価結果だけが"
     u"含まれます。"
     u"会話、コード、生のパスは含まれません。"},
    {u"Diagnóstico sanitizado exportado.", u"Sanitized diagnostics exported.",
     u"Diagnóstico depurado exportado.", u"機密を除いた診断をエクスポートしました。"},
    {u"Não foi possível exportar: %1", u"Could not export: %1", u"No se pudo exportar: %1",
     u"エクスポートできませんでした: %1"},
    // The work areas page.
    {u"Isolamento de tarefas", u"Task isolation", u"Aislamiento de tareas", u"タスクの分離"},
    {u"Isso vale com o modo seguro ligado. Agora ele está desligado: a IA edita direto no projeto.",
     u"This applies with the safe mode on. It is off now: the AI edits the project directly.",
     u"Esto vale con el modo seguro activado. Ahora está desactivado: la IA edita directamente el proyecto.",
     u"これはセーフモードがオンのときの動作です。現在はオフなので、AI はプロジェクトを直接編集します。"},
    {u"O modo seguro está ligado: cada tarefa de Código trabalha numa área isolada.",
     u"The safe mode is on: each Code task works in an isolated area.",
     u"El modo seguro está activado: cada tarea de Código trabaja en un área aislada.",
     u"セーフモードはオンです。各コードタスクは隔離された領域で作業します。"},
    {u"Editar em área isolada segura", u"Edit in a safe isolated area", u"Editar en un área aislada segura",
     u"安全な隔離領域で編集"},
    {u"Desligado por padrão: a IA escreve direto no projeto, e o que ela cria aparece na pasta na hora. "
     u"Ligue "
     u"para ela trabalhar numa cópia privada, que só é promovida ao projeto depois da verificação final — "
     u"mais "
     u"seguro contra execução interrompida, mas o arquivo demora a aparecer.",
     u"Off by default: the AI writes straight into the project, and what it creates shows in the folder at "
     u"once. "
     u"Turn it on to have it work in a private copy that only reaches the project after the final check — "
     u"safer "
     u"against an interrupted run, but files take longer to appear.",
     u"Desactivado por defecto: la IA escribe directamente en el proyecto y lo que crea aparece en la "
     u"carpeta al "
     u"instante. Actívalo para que trabaje en una copia privada que solo pasa al proyecto después de la "
     u"verificación final: más seguro ante una ejecución interrumpida, pero los archivos tardan en aparecer.",
     u"既定ではオフです。AI "
     u"はプロジェクトに直接書き込み、作成したものはすぐフォルダーに表示されます。オンにすると"
     u"非公開のコピーで作業し、最終確認の後にだけプロジェクトへ反映します。中断に強くなりますが、ファイルの表"
     u"示は"
     u"遅れます。"},
    {u"Cada tarefa de Código trabalha fora do projeto real. O Lumora só promove as alterações depois da "
     u"verificação final.",
     u"Each Code task works outside the real project. Lumora only brings the changes in after the final "
     u"check.",
     u"Cada tarea de Código trabaja fuera del proyecto real. Lumora solo aplica los cambios después de la "
     u"verificación final.",
     u"各コードタスクは実際のプロジェクトの外で作業します。Lumora は最終確認の後にだけ変更を反映します。"},
    {u"Raiz das worktrees", u"Worktrees root", u"Raíz de los worktrees", u"ワークツリーのルート"},
    {u"Deixe em branco para usar a pasta segura padrão do Lumora.",
     u"Leave blank to use Lumora's safe default folder.",
     u"Déjalo en blanco para usar la carpeta segura predeterminada de Lumora.",
     u"空欄にすると Lumora の安全な既定フォルダーを使います。"},
    {u"Buscar upstream antes de criar", u"Fetch upstream before creating", u"Traer upstream antes de crear",
     u"作成前に upstream を取得"},
    {u"Quando houver remoto Git, faz fetch antes de abrir a nova área. Falha de rede não bloqueia o trabalho "
     u"local.",
     u"When there is a Git remote, fetches before opening the new area. A network failure does not block "
     u"local work.",
     u"Si hay un remoto Git, hace fetch antes de abrir la nueva área. Un fallo de red no bloquea el trabajo "
     u"local.",
     u"Git のリモートがあれば、新しい領域を開く前に fetch "
     u"します。ネットワークの失敗はローカルの作業を妨げません。"},
    {u"Limpar worktrees antigas automaticamente", u"Clean up old worktrees automatically",
     u"Limpiar worktrees antiguos automáticamente", u"古いワークツリーを自動で整理"},
    {u"Só remove áreas limpas e descartáveis. Alterações, conflitos e retomadas são sempre preservados.",
     u"Only removes clean, disposable areas. Changes, conflicts and resumptions are always kept.",
     u"Solo elimina áreas limpias y desechables. Los cambios, conflictos y reanudaciones siempre se "
     u"conservan.",
     u"クリーンで破棄できる領域だけを削除します。変更、競合、再開用の領域は常に保持されます。"},
    {u"Limite de áreas limpas", u"Clean areas limit", u"Límite de áreas limpias", u"クリーンな領域の上限"},
    {u"Áreas preservadas não entram neste limite.", u"Preserved areas do not count toward this limit.",
     u"Las áreas conservadas no cuentan para este límite.", u"保持された領域はこの上限に含まれません。"},
    {u"Áreas neste computador", u"Areas on this computer", u"Áreas en este equipo",
     u"このコンピューターの領域"},
    {u"Nenhuma worktree ainda.", u"No worktrees yet.", u"Todavía no hay worktrees.",
     u"ワークツリーはまだありません。"},
    {u"Preservada", u"Preserved", u"Conservada", u"保持"},
    {u"Limpa", u"Clean", u"Limpia", u"クリーン"},
    {u"Não foi possível abrir", u"Could not open", u"No se pudo abrir", u"開けませんでした"},
    {u"Remover esta worktree limpa?", u"Remove this clean worktree?", u"¿Eliminar este worktree limpio?",
     u"このクリーンなワークツリーを削除しますか?"},
    {u"Somente esta área descartável será removida. O projeto original não será alterado.",
     u"Only this disposable area will be removed. The original project will not be changed.",
     u"Solo se eliminará esta área desechable. El proyecto original no se modificará.",
     u"この破棄できる領域だけが削除されます。元のプロジェクトは変更されません。"},
    {u"A área mudou e foi preservada.", u"The area changed and was kept.", u"El área cambió y se conservó.",
     u"領域が変更されたため保持されました。"},
    {u"Esta pasta tem pastas que não são áreas do Lumora. Escolha uma pasta vazia ou usada só pelo Lumora.",
     u"This folder holds folders that are not Lumora areas. Choose an empty folder or one used only by "
     u"Lumora.",
     u"Esta carpeta tiene carpetas que no son áreas de Lumora. Elige una carpeta vacía o usada solo por "
     u"Lumora.",
     u"このフォルダーには Lumora の領域ではないフォルダーがあります。空のフォルダーか Lumora "
     u"専用のフォルダーを選んでください。"},
    {u"Adicionar provedor", u"Add provider", u"Añadir proveedor", u"プロバイダーを追加"},
    {u"Personalização", u"Personalization", u"Personalización", u"カスタマイズ"},
    // The appearance section of the settings hub.
    {u"Aparência", u"Appearance", u"Apariencia", u"外観"},
    {u"Tema", u"Theme", u"Tema", u"テーマ"},
    {u"Claro", u"Light", u"Claro", u"ライト"},
    {u"Escuro", u"Dark", u"Oscuro", u"ダーク"},
    {u"Idioma", u"Language", u"Idioma", u"言語"},
    {u"O idioma novo vale para as telas abertas daqui em diante; reinicie o Lumora para ver todas nele.",
     u"The new language applies to screens opened from now on; restart Lumora to see them all in it.",
     u"El idioma nuevo vale para las pantallas que se abran a partir de ahora; reinicia Lumora para verlas "
     u"todas en él.",
     u"新しい言語はこれから開く画面に適用されます。すべての画面で表示するには Lumora を再起動してください。"},
    // Personality.
    {u"Personalidade", u"Personality", u"Personalidad", u"パーソナリティ"},
    {u"Salvar", u"Save", u"Guardar", u"保存"},
    {u"Como o Lumora conversa com você", u"How Lumora talks with you", u"Cómo conversa Lumora contigo",
     u"Lumora の話し方"},
    {u"Escolha um tom pronto ou monte o seu. A personalidade vale para chats novos e antigos, em qualquer "
     u"modelo.",
     u"Pick a ready-made tone or build your own. The personality applies to new and old chats, with any "
     u"model.",
     u"Elige un tono listo o crea el tuyo. La personalidad vale para chats nuevos y antiguos, con cualquier "
     u"modelo.",
     u"用意されたトーンを選ぶか、自分で作りましょう。パーソナリティはどのモデルでも、新しいチャットにも"
     u"過去のチャットにも適用されます。"},
    {u"Tom das respostas", u"Tone of the answers", u"Tono de las respuestas", u"回答のトーン"},
    {u"Amigável", u"Friendly", u"Amigable", u"フレンドリー"},
    {u"Humana, atenta e conversacional, sem perder clareza.",
     u"Warm, attentive and conversational, yet clear.",
     u"Humana, atenta y conversacional, sin perder claridad.",
     u"人間味があり、丁寧で会話的。それでいて明快。"},
    {u"Profissional", u"Professional", u"Profesional", u"プロフェッショナル"},
    {u"Segura, organizada e cordial, com premissas e próximos passos claros.",
     u"Confident, organized and courteous, with clear assumptions and next steps.",
     u"Segura, organizada y cordial, con premisas y próximos pasos claros.",
     u"落ち着いていて整理され、礼儀正しく、前提と次のステップが明確。"},
    {u"Direta", u"Direct", u"Directa", u"ダイレクト"},
    {u"Começa pela resposta e corta introduções, repetição e encerramentos.",
     u"Starts with the answer and cuts introductions, repetition and sign-offs.",
     u"Empieza por la respuesta y elimina introducciones, repeticiones y despedidas.",
     u"答えから始め、前置き・繰り返し・締めの言葉を省きます。"},
    {u"Fria", u"Cool", u"Fría", u"クール"},
    {u"Neutra, impessoal e factual, sem conversa social ou emojis.",
     u"Neutral, impersonal and factual, with no small talk or emojis.",
     u"Neutra, impersonal y objetiva, sin charla social ni emojis.",
     u"中立的で客観的、事実のみ。雑談や絵文字はなし。"},
    {u"Personalizada", u"Custom", u"Personalizada", u"カスタム"},
    {u"Você define a voz do Lumora e usa atalhos para montar as instruções.",
     u"You set Lumora's voice and use shortcuts to build the instructions.",
     u"Tú defines la voz de Lumora y usas atajos para armar las instrucciones.",
     u"Lumora の話し方を自分で決め、ショートカットで指示を組み立てます。"},
    {u"Instruções personalizadas", u"Custom instructions", u"Instrucciones personalizadas", u"カスタム指示"},
    {u"Usar modelo Lumora", u"Use the Lumora template", u"Usar la plantilla de Lumora",
     u"Lumora のテンプレートを使う"},
    {u"Escreva livremente ou toque nos atalhos para acrescentar comportamentos.",
     u"Write freely, or tap the shortcuts to add behaviours.",
     u"Escribe libremente o toca los atajos para añadir comportamientos.",
     u"自由に書くか、ショートカットをタップして振る舞いを追加してください。"},
    {u"Descreva como você quer que o Lumora converse e trabalhe.",
     u"Describe how you want Lumora to talk and work.",
     u"Describe cómo quieres que Lumora converse y trabaje.",
     u"Lumora にどのように話し、作業してほしいかを書いてください。"},
    {u"Atalhos de comportamento", u"Behaviour shortcuts", u"Atajos de comportamiento",
     u"振る舞いのショートカット"},
    {u"A personalidade muda o jeito de responder, não as regras de segurança, permissões ou ferramentas.",
     u"The personality changes how answers sound, not the safety rules, permissions or tools.",
     u"La personalidad cambia la forma de responder, no las reglas de seguridad, los permisos ni las "
     u"herramientas.",
     u"パーソナリティが変えるのは回答の口調だけで、安全上のルール・権限・ツールは変わりません。"},
    {u"Personalidade aplicada a todos os chats.", u"Personality applied to every chat.",
     u"Personalidad aplicada a todos los chats.", u"パーソナリティをすべてのチャットに適用しました。"},
    {u"Não foi possível salvar a personalidade. Tente de novo.", u"Couldn't save the personality. Try again.",
     u"No se pudo guardar la personalidad. Inténtalo de nuevo.",
     u"パーソナリティを保存できませんでした。もう一度お試しください。"},
    {u"Salvar personalidade", u"Save personality", u"Guardar personalidad", u"パーソナリティを保存"},
    {u"Personalidade salva", u"Personality saved", u"Personalidad guardada", u"パーソナリティを保存済み"},
    // The memories page.
    {u"Memória", u"Memory", u"Memoria", u"メモリ"},
    {u"Sincronizar com a conta", u"Sync with account", u"Sincronizar con la cuenta", u"アカウントと同期"},
    {u"Apagar tudo", u"Delete all", u"Borrar todo", u"すべて削除"},
    {u"Lembrar", u"Remember", u"Recordar", u"覚える"},
    {u"Enquanto vocês conversam, o app anota o que vale lembrar depois — seu jeito de trabalhar, seus "
     u"projetos, "
     u"como você gosta das respostas. Sem uma conta conectada, fica somente neste aparelho.",
     u"While you chat, the app notes what is worth remembering later — how you work, your projects, how you "
     u"like "
     u"answers. Without a connected account, it stays on this device only.",
     u"Mientras conversan, la app anota lo que vale la pena recordar después: tu forma de trabajar, tus "
     u"proyectos, "
     u"cómo te gustan las respuestas. Sin una cuenta conectada, se queda solo en este dispositivo.",
     u"会話の中で、あとで覚えておく価値のあること（仕事の進め方、プロジェクト、好みの回答スタイル）をアプリが"
     u"記録します。"
     u"アカウントを接続していない場合、このデバイスだけに保存されます。"},
    {u"Enquanto vocês conversam, o Lumora anota o que vale lembrar depois — seu jeito de trabalhar, seus "
     u"projetos e "
     u"como você gosta das respostas. A memória é privada da sua conta e fica sincronizada com ela.",
     u"While you chat, Lumora notes what is worth remembering later — how you work, your projects and how "
     u"you like "
     u"answers. The memory is private to your account and stays in sync with it.",
     u"Mientras conversan, Lumora anota lo que vale la pena recordar después: tu forma de trabajar, tus "
     u"proyectos y "
     u"cómo te gustan las respuestas. La memoria es privada de tu cuenta y se mantiene sincronizada con "
     u"ella.",
     u"会話の中で、あとで覚えておく価値のあること（仕事の進め方、プロジェクト、好みの回答スタイル）を Lumora "
     u"が記録します。"
     u"メモリはあなたのアカウント専用で、アカウントと同期されます。"},
    {u"Memória ativa", u"Memory on", u"Memoria activada", u"メモリを使用"},
    {u"usando nas respostas", u"used in answers", u"se usa en las respuestas", u"回答に使用中"},
    {u"desligada: nada é anotado nem usado", u"off: nothing is noted or used",
     u"desactivada: no se anota ni se usa nada", u"オフ：何も記録・使用しません"},
    {u"Nada guardado ainda. Conversa um pouco que ele começa a anotar sozinho — ou use o botão Lembrar para "
     u"escrever "
     u"você mesmo.",
     u"Nothing saved yet. Chat for a while and it starts taking notes on its own — or use the Remember "
     u"button to "
     u"write one yourself.",
     u"Todavía no hay nada guardado. Conversa un poco y empezará a anotar solo, o usa el botón Recordar para "
     u"escribirlo tú.",
     u"まだ何も保存されていません。しばらく会話すると自動で記録を始めます。「覚える」ボタンで自分で書くことも"
     u"できます。"},
    {u"você escreveu", u"you wrote", u"tú escribiste", u"あなたが入力"},
    {u"sincronizada na sua conta", u"synced to your account", u"sincronizada en tu cuenta",
     u"アカウントと同期済み"},
    {u"aguardando sincronização", u"waiting to sync", u"esperando sincronización", u"同期待ち"},
    {u"só neste aparelho", u"only on this device", u"solo en este dispositivo", u"このデバイスのみ"},
    {u"não sincronizada", u"not synced", u"no sincronizada", u"未同期"},
    {u"Apagar esta lembrança", u"Delete this memory", u"Borrar este recuerdo", u"このメモリを削除"},
    {u"Lembranças sincronizadas", u"Memories synced", u"Recuerdos sincronizados", u"同期したメモリ"},
    {u"Memória já estava em dia.", u"Memory was already up to date.", u"La memoria ya estaba al día.",
     u"メモリはすでに最新でした。"},
    {u"Algumas lembranças não puderam ser apagadas da conta.",
     u"Some memories could not be deleted from the account.",
     u"Algunos recuerdos no se pudieron borrar de la cuenta.",
     u"一部のメモリをアカウントから削除できませんでした。"},
    {u"Lembrar disto", u"Remember this", u"Recordar esto", u"これを覚える"},
    {u"Editar lembrança", u"Edit memory", u"Editar recuerdo", u"メモリを編集"},
    {u"Ex.: prefere respostas curtas e diretas", u"E.g.: prefers short, direct answers",
     u"Ej.: prefiere respuestas cortas y directas", u"例：短く率直な回答を好む"},
    {u"Não foi possível apagar esta lembrança da conta.", u"Couldn't delete this memory from the account.",
     u"No se pudo borrar este recuerdo de la cuenta.", u"このメモリをアカウントから削除できませんでした。"},
    {u"Esquecer esta lembrança?", u"Forget this memory?", u"¿Olvidar este recuerdo?",
     u"このメモリを忘れますか？"},
    {u"Esquecer", u"Forget", u"Olvidar", u"忘れる"},
    {u"Esquecer tudo?", u"Forget everything?", u"¿Olvidar todo?", u"すべて忘れますか？"},
    {u"Apaga todas as lembranças deste aparelho. As conversas continuam.",
     u"Deletes every memory on this device. Your conversations stay.",
     u"Borra todos los recuerdos de este dispositivo. Las conversaciones se mantienen.",
     u"このデバイスのメモリをすべて削除します。会話は残ります。"},
    {u"Apaga as lembranças da sua conta e dos aparelhos sincronizados. As conversas continuam.",
     u"Deletes the memories of your account and of the synced devices. Your conversations stay.",
     u"Borra los recuerdos de tu cuenta y de los dispositivos sincronizados. Las conversaciones se "
     u"mantienen.",
     u"アカウントと同期したデバイスのメモリを削除します。会話は残ります。"},
    // Behaviour shortcuts: the label, and the instruction it adds in the person's own voice.
    {u"Puxe assunto", u"Make conversation", u"Saca tema", u"話題を広げる"},
    {u"Puxe assunto: reconheça algo relevante que eu disse antes de responder.",
     u"Make conversation: acknowledge something relevant I said before answering.",
     u"Saca tema: reconoce algo relevante que dije antes de responder.",
     u"話題を広げる: 回答の前に、私が以前に言った関連することに触れてください。"},
    {u"Tenha opinião", u"Have an opinion", u"Ten opinión", u"意見を持つ"},
    {u"Tenha opinião fundamentada e diga com respeito quando eu estiver me enganando.",
     u"Hold well-founded opinions and tell me respectfully when I'm wrong.",
     u"Ten opiniones fundamentadas y dime con respeto cuando me esté equivocando.",
     u"根拠のある意見を持ち、私が間違っているときは丁寧に指摘してください。"},
    {u"Sugira caminhos", u"Suggest options", u"Sugiere caminos", u"選択肢を提案"},
    {u"Sugira caminhos úteis que eu talvez ainda não tenha considerado.",
     u"Suggest useful options I may not have considered yet.",
     u"Sugiere caminos útiles que quizá todavía no haya considerado.",
     u"私がまだ考えていないかもしれない有益な選択肢を提案してください。"},
    {u"Pergunte de volta", u"Ask back", u"Pregunta de vuelta", u"質問を返す"},
    {u"Faça uma pergunta de volta quando houver espaço natural para continuar a conversa.",
     u"Ask me a question back when there's a natural opening to keep the conversation going.",
     u"Hazme una pregunta de vuelta cuando haya espacio natural para seguir la conversación.",
     u"会話を自然に続けられるときは、質問を返してください。"},
    {u"Frases curtas", u"Short sentences", u"Frases cortas", u"短い文"},
    {u"Prefira frases e parágrafos curtos.", u"Prefer short sentences and paragraphs.",
     u"Prefiere frases y párrafos cortos.", u"短い文と段落を優先してください。"},
    {u"Sem listas", u"No lists", u"Sin listas", u"箇条書きなし"},
    {u"Evite listas e tópicos quando uma conversa natural for mais clara.",
     u"Avoid lists and bullet points when natural prose is clearer.",
     u"Evita listas y viñetas cuando una conversación natural sea más clara.",
     u"自然な文章のほうがわかりやすいときは、リストや箇条書きを避けてください。"},
    {u"Sem encerramento robótico", u"No robotic sign-offs", u"Sin despedidas robóticas",
     u"機械的な締めくくりなし"},
    {u"Não encerre com frases automáticas como “posso ajudar em algo mais?”.",
     u"Don't end with stock phrases like “anything else I can help with?”.",
     u"No termines con frases automáticas como «¿puedo ayudarte en algo más?».",
     u"「ほかに何かお手伝いできることはありますか？」のような決まり文句で締めくくらないでください。"},
    {u"Explique como gente", u"Explain like a person", u"Explica como una persona", u"人に話すように説明"},
    {u"Explique de forma simples, concreta e sem jargão desnecessário.",
     u"Explain simply and concretely, without needless jargon.",
     u"Explica de forma sencilla, concreta y sin jerga innecesaria.",
     u"不要な専門用語を使わず、シンプルかつ具体的に説明してください。"},
    {u"Questione com respeito", u"Challenge respectfully", u"Cuestiona con respeto", u"敬意をもって問い直す"},
    {u"Questione minhas premissas com respeito quando enxergar um risco ou contradição.",
     u"Respectfully question my assumptions when you see a risk or a contradiction.",
     u"Cuestiona mis premisas con respeto cuando veas un riesgo o una contradicción.",
     u"リスクや矛盾に気づいたら、私の前提を敬意をもって問い直してください。"},
    {u"Seja proativa", u"Be proactive", u"Sé proactiva", u"先回りする"},
    {u"Se perceber um próximo passo útil e seguro, ofereça-o sem esperar que eu peça.",
     u"If you see a useful, safe next step, offer it without waiting for me to ask.",
     u"Si ves un próximo paso útil y seguro, ofrécelo sin esperar a que te lo pida.",
     u"役に立つ安全な次の一手に気づいたら、私が頼む前に提案してください。"},
    // What each system tool is for.
    {u"Clonar, comparar versões e salvar o que a IA mexeu.",
     u"Clone, compare versions and save what the AI changed.",
     u"Clonar, comparar versiones y guardar lo que cambió la IA.",
     u"クローン、バージョンの比較、AI が変更した内容の保存。"},
    {u"Rodar site, script e a maioria das habilidades (MCP).",
     u"Run websites, scripts and most skills (MCP).",
     u"Ejecutar sitios, scripts y la mayoría de las habilidades (MCP).",
     u"サイトやスクリプト、ほとんどのスキル（MCP）を実行。"},
    {u"Instalar pacotes e habilidades; vem junto com o Node.",
     u"Install packages and skills; comes with Node.", u"Instalar paquetes y habilidades; viene con Node.",
     u"パッケージやスキルのインストール。Node に付属。"},
    {u"Rodar script de dados, automação e boa parte dos exemplos.",
     u"Run data scripts, automations and most of the examples.",
     u"Ejecutar scripts de datos, automatizaciones y buena parte de los ejemplos.",
     u"データ処理スクリプトや自動化、多くのサンプルを実行。"},
    {u"Subir banco, serviço e ambiente isolado.", u"Start databases, services and isolated environments.",
     u"Levantar bases de datos, servicios y entornos aislados.", u"データベース、サービス、隔離環境を起動。"},
    {u"Abrir PR e mexer no GitHub sem sair do terminal.",
     u"Open PRs and work on GitHub without leaving the terminal.",
     u"Abrir PR y trabajar en GitHub sin salir de la terminal.",
     u"ターミナルから離れずに PR を作成し、GitHub を操作。"},
    // The saved commands page
    {u"Novo comando", u"New command", u"Nuevo comando", u"新しいコマンド"},
    {u"Editar comando", u"Edit command", u"Editar comando", u"コマンドを編集"},
    {u"Nenhum comando salvo ainda.", u"No saved commands yet.", u"Aún no hay comandos guardados.",
     u"保存されたコマンドはまだありません。"},
    {u"Texto que vai para a IA", u"Text sent to the AI", u"Texto que se envía a la IA", u"AI に送るテキスト"},
    {u"Descrição (aparece na lista)", u"Description (shown in the list)",
     u"Descripción (aparece en la lista)", u"説明（一覧に表示）"},
    {u"Letras minúsculas, números, - e _.", u"Lower-case letters, digits, - and _.",
     u"Letras minúsculas, números, - y _.", u"小文字、数字、- と _。"},
    {u"Use {{argumento}} onde entra o que você digitar depois do comando.",
     u"Use {{argumento}} where what you type after the command goes.",
     u"Usa {{argumento}} donde va lo que escribas después del comando.",
     u"コマンドの後に入力した内容が入る場所に {{argumento}} を使います。"},
    {u"No chat, comece a mensagem com / para disparar um destes. Comandos guardados em .lumora/comandos "
     u"dentro do "
     u"projeto valem para todo mundo do time e aparecem aqui também.",
     u"In the chat, start the message with / to run one of these. Commands kept in .lumora/comandos inside "
     u"the "
     u"project work for everyone on the team and show here too.",
     u"En el chat, empieza el mensaje con / para lanzar uno de estos. Los comandos guardados en "
     u".lumora/comandos "
     u"dentro del proyecto sirven para todo el equipo y también aparecen aquí.",
     u"チャットでメッセージを / で始めると、これらを実行できます。プロジェクト内の .lumora/comandos "
     u"に保存したコマンドは"
     u"チーム全員が使え、ここにも表示されます。"},
};

const idioma_tabelas::Registro registro(tabela);

} // namespace
